// The parameters as the framework's, the write-back of keyswitch choices and
// the saved state.
#include "DunmereAudioProcessor.h"
#include "ParameterIds.h"
#include "StateCodec.h"

namespace dunmere
{
namespace
{
// Keeps the row's order, so a name's position is its saved index. Real and toggle rows carry no
// choices and give an empty array.
juce::StringArray namesOf (const ParameterRow& row)
{
    juce::StringArray names;
    for (const auto& name : row.choices)
        names.add (juce::String::fromUTF8 (name.c_str()));
    return names;
}

// The caller owns the result. The row's version hint travels inside the ParameterID, so it reaches
// the host together with the id.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row)
{
    const juce::ParameterID id { row.id, row.versionHint };
    switch (row.kind)
    {
    case ParameterKind::real:
        // The last argument, a skew of 1, keeps the range linear: in a row from 0 to 10, a value
        // of 5 is 0.5 to the host.
        return std::make_unique<juce::AudioParameterFloat> (
            id, row.name, juce::NormalisableRange<float> { row.start, row.end, row.step, 1.0f }, row.defaultValue);
    case ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue >= 0.5f);
    case ParameterKind::choice:
        return std::make_unique<juce::AudioParameterChoice> (id, row.name, namesOf (row), (int)row.defaultValue);
    }
    // Reached only if a kind has no case above, since each case returns.
    return nullptr;
}
} // namespace

// An unknown id gives an empty list, not an error.
juce::StringArray DunmereAudioProcessor::choiceNames (const char* parameterId)
{
    const auto* row = findParameterRow (parameterId);
    return row != nullptr ? namesOf (*row) : juce::StringArray {};
}

juce::StringArray DunmereAudioProcessor::pitchBendRangeChoices() { return choiceNames (ParameterIds::pitchBendRange); }

juce::AudioProcessorValueTreeState::ParameterLayout DunmereAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : parameterTable())
        layout.add (makeParameter (row));
    return layout;
}

// Hosts take values from 0 to 1, so the index is scaled by the parameter's own range: index 1 of
// three choices is sent as 0.5. The gesture calls must stay paired around the change, as hosts use
// them to tell where an edit starts and ends.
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

// The pending keyswitch choice goes first; otherwise the next timer write-back could put it over
// the index chosen here.
void DunmereAudioProcessor::selectArticulation (int index)
{
    live.dropKeyswitchChoice (LiveParameters::KeyswitchChoice::articulation);
    writeChoiceParameter (ParameterIds::articulation, index);
}

void DunmereAudioProcessor::timerCallback()
{
    writeBackKeyswitchChoices();
    loadRequestedProgram();
    followRigChoices();
}

void DunmereAudioProcessor::writeBackKeyswitchChoices()
{
    // What was played, not edited: the host records it, the undo history does not.
    undoHistory.writeUnrecorded (
        [this]
        {
            live.writeBackKeyswitchChoices ([this] (const char* parameterId, int index) { writeChoiceParameter (parameterId, index); });
            live.writeBackControllerMoves (
                [this] (const char* parameterId, float rawValue)
                {
                    if (auto* parameter = parameters.getParameter (parameterId))
                    {
                        parameter->beginChangeGesture();
                        // The move arrives in the parameter's own units, so it is scaled to 0 to 1
                        // before the host sees it.
                        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
                        parameter->endChangeGesture();
                    }
                });
        });
}

float DunmereAudioProcessor::pitchBendRangeSemitones() const { return live.now().pitchBendRangeSemitones; }

// The parameters' tree with the MIDI map as one more child.
void DunmereAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy, so the map child added below stays out of the live parameter tree.
    auto state = parameters.copyState();
    if (!controller.midiMap().isEmpty())
        state.appendChild (controller.midiMap().toTree(), nullptr);
    StateCodec::write (state, destData);
}

void DunmereAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that cannot be read leaves the parameters, the map and the pending choices as they
    // were.
    if (auto read = StateCodec::read (data, sizeInBytes); read.state)
    {
        // The restored choices win over keyswitch choices not yet written.
        live.dropKeyswitchChoice (LiveParameters::KeyswitchChoice::pickup);
        live.dropKeyswitchChoice (LiveParameters::KeyswitchChoice::articulation);
        live.dropControllerMoves();
        // A state without a map (as every state saved before there was one) maps nothing.
        auto state = *read.state;
        const auto map = state.getChildWithName (MidiMap::treeType);
        controller.midiMap().restore (map);
        // Taken out before the tree becomes the live one; left in, it would be copied by the next
        // save, which appends the map again.
        state.removeChild (map, nullptr);
        parameters.replaceState (state);
        undoHistory.forget();
        chosenCabinet = -1; // the saved impulse response file, if any, is read again
    }
}
} // namespace dunmere
