#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "DesignScale.h"

namespace dunmere
{
// Strum mode's switch, its voicing and its strum time, in a row under the
// guitar's setup.
class StrumPanel : public juce::Component
{
public:
    explicit StrumPanel (juce::AudioProcessorValueTreeState& parameters);

    void place (const DesignScale& window);

    juce::ToggleButton& strumButton() { return strum; }
    juce::ComboBox& voicingBox() { return voicing; }
    juce::Slider& strumTimeSlider() { return strumTime; }

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    juce::ToggleButton strum { "STRUM" };
    juce::ComboBox voicing;
    juce::Slider strumTime;

    std::unique_ptr<ButtonAttachment> strumAttachment;
    std::unique_ptr<ComboBoxAttachment> voicingAttachment;
    std::unique_ptr<SliderAttachment> strumTimeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrumPanel)
};
} // namespace dunmere
