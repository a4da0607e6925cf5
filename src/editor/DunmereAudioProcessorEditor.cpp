#include "DunmereAudioProcessorEditor.h"

#include "processor/DunmereAudioProcessor.h"

DunmereAudioProcessorEditor::DunmereAudioProcessorEditor (DunmereAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    setSize (1100, 1000);
}

void DunmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
}
