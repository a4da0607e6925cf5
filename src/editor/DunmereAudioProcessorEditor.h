#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "PresetBar.h"
#include "engine/Vocabulary.h"
#include "keyboard/ToberinKeyboard.h"
#include "processor/PublishedFingering.h"

namespace dunmere
{
class DunmereAudioProcessor;

// The instrument's window contents: the guitar picture that follows the pickup
// choice, four image knobs, the status bar, the settings panel and the
// on-screen keyboard. Everything is laid out for 1100 x 1000 and scaled with
// the window width.
class DunmereAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit DunmereAudioProcessorEditor (DunmereAudioProcessor& owner);
    ~DunmereAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback() override;

    // Makes a rotary slider paint nothing, so the editor can draw the knob pictures itself.
    class InvisibleRotaryLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };

    // The auto-sustain on/off switch: a label on the left and a sliding thumb on the right.
    class AutoSustainButton : public juce::ToggleButton
    {
    public:
        AutoSustainButton();

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    // An icon button whose picture can be turned about its centre.
    class SettingsButton : public juce::Button
    {
    public:
        SettingsButton();

        void setIcon (juce::Image newIcon);
        void setRotation (float newRotationRadians);

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        juce::Image icon;
        float rotation = 0.0f;
    };

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    static constexpr int articulationCount = Articulation::count;

    void configureKnob (juce::Slider& knob);
    void configureOutputTrim();
    void configurePitchBendRangeBox();
    void configurePlayingBoxes();
    void configureStrumControls();
    // Pickup, articulation and, in strum mode, the chord held.
    juce::String statusText() const;
    void configureSettingsButton();
    void attachParameters();
    void configureKeyboard();
    void configureTooltipWindow();

    int clampedPickup() const;
    int clampedArticulation() const;
    juce::String pickupLabel() const;
    juce::String articulationLabel() const;
    const juce::Image& backgroundForPickup() const;

    void paintControlPanel (juce::Graphics& g, float s);
    void paintSettingsPanel (juce::Graphics& g, float s);
    void paintStatusBar (juce::Graphics& g, float s);
    void paintFingering (juce::Graphics& g);
    juce::AffineTransform pictureToEditor() const;
    float visibleFretPosition (int string, float editorY) const;
    void drawKnob (juce::Graphics& g, const juce::Image& capImage, juce::Slider& knob, juce::Rectangle<float> area);
    static float knobProportion (juce::Slider& knob);

    void updateSettingsIconSpin();
    void pollProcessorState();
    void pollFingering();

    void toggleSettings();
    void updateSettingsVisibility();

    DunmereAudioProcessor& audioProcessor;

    toberin::ToberinKeyboard keyboard;
    PresetBar presetBar { audioProcessor, PresetManager (PresetManager::defaultFolder()) };
    juce::TooltipWindow tooltipWindow;

    juce::Slider bridgeVolumeKnob;
    juce::Slider bridgeToneKnob;
    juce::Slider neckVolumeKnob;
    juce::Slider neckToneKnob;
    juce::Slider outputTrimSlider;
    AutoSustainButton autoSustainButton;
    SettingsButton settingsButton;
    juce::ComboBox pitchBendRangeBox;
    juce::ComboBox midiModeBox;
    juce::ComboBox tuningBox;
    juce::ComboBox capoBox;
    juce::ToggleButton strumButton { "STRUM" };
    juce::ComboBox voicingBox;
    juce::Slider strumTimeSlider;

    InvisibleRotaryLookAndFeel invisibleRotaryLookAndFeel;

    std::unique_ptr<SliderAttachment> bridgeVolumeAttachment;
    std::unique_ptr<SliderAttachment> bridgeToneAttachment;
    std::unique_ptr<SliderAttachment> neckVolumeAttachment;
    std::unique_ptr<SliderAttachment> neckToneAttachment;
    std::unique_ptr<SliderAttachment> outputTrimAttachment;
    std::unique_ptr<ButtonAttachment> autoSustainAttachment;
    std::unique_ptr<ComboBoxAttachment> pitchBendRangeAttachment;
    std::unique_ptr<ComboBoxAttachment> midiModeAttachment;
    std::unique_ptr<ComboBoxAttachment> tuningAttachment;
    std::unique_ptr<ComboBoxAttachment> capoAttachment;
    std::unique_ptr<ButtonAttachment> strumAttachment;
    std::unique_ptr<ComboBoxAttachment> voicingAttachment;
    std::unique_ptr<SliderAttachment> strumTimeAttachment;

    juce::Image bridgeBackground;
    juce::Image bothBackground;
    juce::Image neckBackground;
    juce::Image logoImage;
    juce::Image knobBaseImage;
    juce::Image toneKnobImage;
    juce::Image volumeKnobImage;
    juce::Image settingsIconImage;

    juce::Rectangle<int> backgroundArea;
    juce::Rectangle<int> statusBarArea;
    juce::Rectangle<int> keyboardArea;
    juce::Rectangle<int> bridgeVolumeArea;
    juce::Rectangle<int> bridgeToneArea;
    juce::Rectangle<int> neckVolumeArea;
    juce::Rectangle<int> neckToneArea;
    juce::Rectangle<int> settingsPanelArea;
    std::array<juce::Rectangle<int>, articulationCount> articulationCells;
    juce::Rectangle<int> outputTrimArea;
    juce::Rectangle<int> autoSustainArea;
    juce::Rectangle<int> pitchBendRangeArea;
    juce::Rectangle<int> midiModeArea;
    juce::Rectangle<int> tuningArea;
    juce::Rectangle<int> capoArea;
    juce::Rectangle<int> strumArea;
    juce::Rectangle<int> voicingArea;
    juce::Rectangle<int> strumTimeArea;

    // The fingering as last painted, and the capo it was painted with.
    std::array<PublishedFingering::StringFinger, stringCount> shownFingering {};
    int shownCapo = 0;

    bool settingsOpen = false;
    int lastPickup = -1;
    int lastArticulation = -1;
    bool lastAutoSustain = false;
    bool lastStrumOn = false;
    int lastChord = -1;             // packed, as the processor publishes it
    float settingsIconAngle = 0.0f; // radians
    float settingsIconSpeed = 0.0f; // radians per second

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmereAudioProcessorEditor)
};
} // namespace dunmere
