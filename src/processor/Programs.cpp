// The factory presets as the plug-in's programs, and loading a preset.
#include "DunmereAudioProcessor.h"
#include "Preset.h"

namespace dunmere
{
int DunmereAudioProcessor::getNumPrograms() { return (int)factoryPresets().size(); }

int DunmereAudioProcessor::getCurrentProgram() { return currentProgram; }

void DunmereAudioProcessor::setCurrentProgram (int index)
{
    // An index out of range leaves both the current program and the sound as they are.
    if (index < 0 || index >= getNumPrograms())
        return;
    currentProgram = index;
    const auto preset = PresetCodec::fromFactory (factoryPresets()[(size_t)index]);
    applyPreset (preset.state, preset.name);
}

const juce::String DunmereAudioProcessor::getProgramName (int index)
{
    return index >= 0 && index < getNumPrograms() ? juce::String (factoryPresets()[(size_t)index].name) : juce::String();
}

// The factory presets keep their names.
void DunmereAudioProcessor::changeProgramName (int, const juce::String&) {}

void DunmereAudioProcessor::loadRequestedProgram()
{
    // The exchange takes the request and clears it in one step, so a request is served once, and
    // one that arrives during the load waits for the next call.
    if (const auto program = requestedProgram.exchange (noProgram); program != noProgram)
        setCurrentProgram (program); // a number past the last preset selects nothing
}

// Sets the parameters through the host and does not touch currentProgram. Nothing may return early
// between beginPresetLoad and endPresetLoad, or the load would stay open in the undo history.
void DunmereAudioProcessor::applyPreset (const juce::ValueTree& presetState, const juce::String& presetName)
{
    undoHistory.beginPresetLoad (presetName);
    // The preset's choices win over keyswitch choices not yet written.
    live.dropKeyswitchChoice (LiveParameters::KeyswitchChoice::pickup);
    live.dropKeyswitchChoice (LiveParameters::KeyswitchChoice::articulation);
    live.dropControllerMoves();

    for (const auto& row : parameterTable())
    {
        auto* parameter = parameters.getParameter (row.id);
        if (row.presetAgnostic || parameter == nullptr)
            continue;

        const auto child = presetState.getChildWithProperty ("id", juce::String (row.id));
        const auto value = child.isValid() ? (float)child["value"] : row.defaultValue;
        parameter->beginChangeGesture();
        // Presets hold raw values while the host call takes 0 to 1, hence the conversion. The
        // gesture calls around it must stay paired for each parameter.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
    undoHistory.endPresetLoad();
}
} // namespace dunmere
