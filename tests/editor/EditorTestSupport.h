#pragma once

#include "SyntheticMouse.h"
#include "editor/DunmereAudioProcessorEditor.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace dunmere
{
// A component's bounds in the editor's pixels, however deep inside it sits.
inline juce::Rectangle<int> boundsInEditor (const DunmereAudioProcessorEditor& editor, juce::Component& component)
{
    return editor.getLocalArea (&component, component.getLocalBounds());
}

// Whether a component and every parent up to the editor are visible.
inline bool visibleInEditor (const DunmereAudioProcessorEditor& editor, const juce::Component& component)
{
    for (auto* c = &component; c != &editor; c = c->getParentComponent())
        if (c == nullptr || !c->isVisible())
            return false;
    return true;
}

// A processor with its editor at the default size; the editor's timer only
// ticks when a test calls it.
struct EditorFixture : ::testing::Test
{
    DunmereAudioProcessor processor;
    std::unique_ptr<DunmereAudioProcessorEditor> editor = std::make_unique<DunmereAudioProcessorEditor> (processor);

    void SetUp() override { editor->stopTimer(); }

    void openSettings()
    {
        if (!editor->isSettingsOpen())
            editor->settingsButton().onClick();
    }

    // Presses the mouse at a point of the editor on whichever component a
    // real click there would reach.
    void pressAt (juce::Point<int> position)
    {
        auto* target = editor->getComponentAt (position);
        ASSERT_NE (target, nullptr) << position.toString();
        target->mouseDown (mouseEventAt (*target, target->getLocalPoint (editor.get(), position).toFloat()));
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
