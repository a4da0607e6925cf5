#pragma once

#include "editor/DunmereAudioProcessorEditor.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace dunmere
{
// Reaches the editor's private parts for the tests.
struct EditorTestAccess
{
    using Editor = DunmereAudioProcessorEditor;

    static toberin::ToberinKeyboard& keyboard (Editor& e) { return e.keyboard; }
    static juce::Slider& bridgeVolumeKnob (Editor& e) { return e.bridgeVolumeKnob; }
    static juce::Slider& bridgeToneKnob (Editor& e) { return e.bridgeToneKnob; }
    static juce::Slider& neckVolumeKnob (Editor& e) { return e.neckVolumeKnob; }
    static juce::Slider& neckToneKnob (Editor& e) { return e.neckToneKnob; }
    static std::array<juce::Slider*, 4> knobs (Editor& e) { return { &e.bridgeVolumeKnob, &e.bridgeToneKnob, &e.neckVolumeKnob, &e.neckToneKnob }; }
    static juce::Slider& outputTrimSlider (Editor& e) { return e.outputTrimSlider; }
    static Editor::AutoSustainButton& autoSustainButton (Editor& e) { return e.autoSustainButton; }
    static Editor::SettingsButton& settingsButton (Editor& e) { return e.settingsButton; }
    static juce::ComboBox& pitchBendRangeBox (Editor& e) { return e.pitchBendRangeBox; }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return e.tooltipWindow; }

    static juce::Image& bridgeBackground (Editor& e) { return e.bridgeBackground; }
    static juce::Image& bothBackground (Editor& e) { return e.bothBackground; }
    static juce::Image& neckBackground (Editor& e) { return e.neckBackground; }
    static juce::Image& logoImage (Editor& e) { return e.logoImage; }
    static juce::Image& knobBaseImage (Editor& e) { return e.knobBaseImage; }
    static juce::Image& toneKnobImage (Editor& e) { return e.toneKnobImage; }
    static juce::Image& volumeKnobImage (Editor& e) { return e.volumeKnobImage; }
    static juce::Image& settingsIconImage (Editor& e) { return e.settingsIconImage; }

    static juce::Rectangle<int> backgroundArea (const Editor& e) { return e.backgroundArea; }
    static juce::Rectangle<int> statusBarArea (const Editor& e) { return e.statusBarArea; }
    static juce::Rectangle<int> keyboardArea (const Editor& e) { return e.keyboardArea; }
    static juce::Rectangle<int> bridgeVolumeArea (const Editor& e) { return e.bridgeVolumeArea; }
    static juce::Rectangle<int> bridgeToneArea (const Editor& e) { return e.bridgeToneArea; }
    static juce::Rectangle<int> neckVolumeArea (const Editor& e) { return e.neckVolumeArea; }
    static juce::Rectangle<int> neckToneArea (const Editor& e) { return e.neckToneArea; }
    static juce::Rectangle<int> settingsPanelArea (const Editor& e) { return e.settingsPanelArea; }
    static juce::Rectangle<int> articulationCell (const Editor& e, int index) { return e.articulationCells[(size_t)index]; }
    static juce::Rectangle<int> outputTrimArea (const Editor& e) { return e.outputTrimArea; }
    static juce::Rectangle<int> autoSustainArea (const Editor& e) { return e.autoSustainArea; }
    static juce::Rectangle<int> pitchBendRangeArea (const Editor& e) { return e.pitchBendRangeArea; }

    static juce::Rectangle<int> midiModeArea (const Editor& e) { return e.midiModeArea; }
    static juce::Rectangle<int> tuningArea (const Editor& e) { return e.tuningArea; }
    static juce::Rectangle<int> capoArea (const Editor& e) { return e.capoArea; }
    static juce::ComboBox& midiModeBox (Editor& e) { return e.midiModeBox; }
    static juce::Rectangle<int> strumArea (const Editor& e) { return e.strumArea; }
    static juce::Rectangle<int> voicingArea (const Editor& e) { return e.voicingArea; }
    static juce::Rectangle<int> strumTimeArea (const Editor& e) { return e.strumTimeArea; }
    static juce::ToggleButton& strumButton (Editor& e) { return e.strumButton; }
    static juce::ComboBox& voicingBox (Editor& e) { return e.voicingBox; }
    static juce::Slider& strumTimeSlider (Editor& e) { return e.strumTimeSlider; }
    static juce::String statusText (const Editor& e) { return e.statusText(); }
    static void pollProcessorState (Editor& e) { e.pollProcessorState(); }
    static juce::ComboBox& tuningBox (Editor& e) { return e.tuningBox; }
    static juce::ComboBox& capoBox (Editor& e) { return e.capoBox; }
    static void pollFingering (Editor& e) { e.pollFingering(); }

    static bool settingsOpen (const Editor& e) { return e.settingsOpen; }
    static float& settingsIconAngle (Editor& e) { return e.settingsIconAngle; }
    static float& settingsIconSpeed (Editor& e) { return e.settingsIconSpeed; }
};

// A processor with its editor at the default size; the editor's timer only
// ticks when a test calls it.
struct EditorFixture : ::testing::Test
{
    using Access = EditorTestAccess;

    DunmereAudioProcessor processor;
    std::unique_ptr<DunmereAudioProcessorEditor> editor = std::make_unique<DunmereAudioProcessorEditor> (processor);

    void SetUp() override { editor->stopTimer(); }

    void openSettings()
    {
        if (!Access::settingsOpen (*editor))
            Access::settingsButton (*editor).onClick();
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    void setRaw (const char* id, float rawValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }
};

// Records which parts of a component were asked to repaint.
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeRepaints;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    void clear()
    {
        wholeRepaints = 0;
        areas.clear();
    }

    int wholeRepaints = 0;
    juce::Array<juce::Rectangle<int>> areas;
};

// Counts change gestures and value changes reported to a host.
struct HostGestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    int changes = 0, begins = 0, ends = 0;
};

inline juce::Image flatImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline std::string describe (juce::Colour c) { return c.toDisplayString (true).toStdString(); }
} // namespace dunmere
