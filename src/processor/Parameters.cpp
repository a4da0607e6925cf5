// Parameters, their live mirrors, the write-back of keyswitch choices and the
// saved state.
#include "DunmereAudioProcessor.h"
#include "ParameterIds.h"
#include "StateCodec.h"

#include <array>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr int parameterVersionHint = 1;

juce::NormalisableRange<float> linearRange (float start, float end, float step) { return { start, end, step, 1.0f }; }

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersionHint }, name, range, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id, const char* name, juce::StringArray choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersionHint }, name, choices, defaultIndex);
}

// The capo's fret is its index: "None", then frets 1 to 12.
juce::StringArray capoChoices()
{
    juce::StringArray names { "None" };
    for (int fret = 1; fret <= highestCapoFret; ++fret)
        names.add ("Fret " + juce::String (fret));
    return names;
}

int roundedIndex (float value, int maxIndex) { return juce::jlimit (0, maxIndex, (int)std::lround (value)); }

template <typename Descriptions>
juce::StringArray namesOf (const Descriptions& descriptions)
{
    juce::StringArray names;
    for (const auto& description : descriptions)
        names.add (description.name);
    return names;
}
} // namespace

juce::StringArray DunmereAudioProcessor::pitchBendRangeChoices()
{
    juce::StringArray choices;
    for (int i = 0; i < (int)pitchBendRangesSemitones.size(); ++i)
        choices.add (pitchBendRangeName (i));
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout DunmereAudioProcessor::createParameterLayout()
{
    namespace id = ParameterIds;
    const auto knobRange = linearRange (0.0f, 10.0f, 0.01f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeChoice (id::pickup, "Pickup", namesOf (pickupDescriptions), Pickup::bridge));
    layout.add (makeChoice (id::articulation, "Articulation", namesOf (articulationDescriptions), Articulation::sustain));
    layout.add (makeFloat (id::bridgeVolume, "Bridge Volume", knobRange, 10.0f));
    layout.add (makeFloat (id::bridgeTone, "Bridge Tone", knobRange, 10.0f));
    layout.add (makeFloat (id::neckVolume, "Neck Volume", knobRange, 10.0f));
    layout.add (makeFloat (id::neckTone, "Neck Tone", knobRange, 10.0f));
    layout.add (makeFloat (id::output, "Output Trim", linearRange (-24.0f, 6.0f, 0.1f), -2.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id::autoSustain, parameterVersionHint }, "Auto Sustain", false));
    layout.add (makeChoice (id::pitchBendRange, "Pitch Bend Range", pitchBendRangeChoices(), defaultPitchBendRangeIndex));
    layout.add (makeChoice (id::midiMode, "MIDI Mode", namesOf (midiInputModeDescriptions), 0));
    layout.add (makeChoice (id::tuning, "Tuning", namesOf (tuningDescriptions), 0));
    layout.add (makeChoice (id::capo, "Capo", capoChoices(), 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id::strum, parameterVersionHint }, "Strum", false));
    layout.add (makeFloat (id::strumTime, "Strum Time", linearRange (shortestStrumMilliseconds, longestStrumMilliseconds, 1.0f), defaultStrumMilliseconds));
    layout.add (makeChoice (id::voicing, "Voicing", { chordVoicingModeNames[0], chordVoicingModeNames[1] }, 0));
    layout.add (makeChoice (id::placement, "Placement", { placementModeNames[0], placementModeNames[1] }, 0));
    return layout;
}

void DunmereAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::pickup)
        live.setPickup (roundedIndex (newValue, Pickup::count - 1));

    if (parameterID == ParameterIds::articulation)
        live.setArticulation (roundedIndex (newValue, Articulation::count - 1));

    if (parameterID == ParameterIds::autoSustain)
        live.setAutoSustain (newValue >= 0.5f);
}

void DunmereAudioProcessor::writeChoiceParameter (const juce::String& parameterID, int index)
{
    auto* parameter = parameters.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    const auto normalised = parameter->convertTo0to1 ((float)index);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void DunmereAudioProcessor::selectArticulation (int index)
{
    live.setArticulation (index);
    writeChoiceParameter (ParameterIds::articulation, index);
}

void DunmereAudioProcessor::timerCallback()
{
    if (live.hasWriteBackRequests())
        writeBackKeyswitchChoices();
}

void DunmereAudioProcessor::writeBackKeyswitchChoices()
{
    const auto requests = live.takeWriteBackRequests();

    if ((requests & LiveChoices::pickupWriteBack) != 0)
        writeChoiceParameter (ParameterIds::pickup, live.pickup());

    if ((requests & LiveChoices::articulationWriteBack) != 0)
        writeChoiceParameter (ParameterIds::articulation, live.articulation());
}

float DunmereAudioProcessor::pitchBendRangeSemitones() const { return parameterValues.pitchBendRangeSemitones(); }

void DunmereAudioProcessor::getStateInformation (juce::MemoryBlock& destData) { StateCodec::write (parameters.copyState(), destData); }

void DunmereAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto read = StateCodec::read (data, sizeInBytes); read.state)
        parameters.replaceState (*read.state);
}
} // namespace dunmere
