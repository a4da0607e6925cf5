#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DunmereAudioProcessor;

// The instrument's window contents.
class DunmereAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit DunmereAudioProcessorEditor (DunmereAudioProcessor& owner);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmereAudioProcessorEditor)
};
