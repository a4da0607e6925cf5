#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "DesignScale.h"
#include "LearnableControl.h"
#include "PatternStepsRow.h"

namespace dunmere
{
// Strum mode's switch, its voicing and its strum time, in a row under the
// guitar's setup; while strum mode is on, a second row under it chooses the
// rhythm pattern, its speed, chord change and swing, and shows its steps.
class StrumPanel : public juce::Component
{
public:
    explicit StrumPanel (juce::AudioProcessorValueTreeState& parameters);

    void place (const DesignScale& window);

    // From the editor's timer: whether strum mode is on (the pattern row shows
    // only then) and the step of the running pattern, -1 when none plays.
    void showStrumState (bool strumOn, int patternStep);

    // The pattern row's backing, so it reads over the guitar picture.
    void paint (juce::Graphics& g) override;

    juce::ComboBox& patternBox() { return pattern; }
    juce::ComboBox& patternSpeedBox() { return speed; }
    juce::ComboBox& chordChangeBox() { return chordChange; }
    juce::Slider& swingSlider() { return swing; }
    PatternStepsRow& patternSteps() { return steps; }
    juce::Component& patternRow() { return patternControls; }

    juce::ToggleButton& strumButton() { return strum; }
    juce::ComboBox& voicingBox() { return voicing; }
    juce::Slider& strumTimeSlider() { return strumTime; }

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    LearnableControl<juce::ToggleButton> strum { "STRUM" };
    juce::ComboBox voicing;
    LearnableControl<juce::Slider> strumTime;

    std::unique_ptr<ButtonAttachment> strumAttachment;
    std::unique_ptr<ComboBoxAttachment> voicingAttachment;
    std::unique_ptr<SliderAttachment> strumTimeAttachment;

    juce::Component patternControls;
    juce::ComboBox pattern;
    juce::ComboBox speed;
    juce::ComboBox chordChange;
    LearnableControl<juce::Slider> swing;
    PatternStepsRow steps;

    std::unique_ptr<ComboBoxAttachment> patternAttachment;
    std::unique_ptr<ComboBoxAttachment> speedAttachment;
    std::unique_ptr<ComboBoxAttachment> chordChangeAttachment;
    std::unique_ptr<SliderAttachment> swingAttachment;
    float rowScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrumPanel)
};
} // namespace dunmere
