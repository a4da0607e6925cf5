#include "UndoHistory.h"

namespace dunmere
{
UndoHistory::UndoHistory (juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager) :
    processor (owner),
    tree (parameters),
    undo (undoManager)
{
    processor.addListener (this);
}

UndoHistory::~UndoHistory() { processor.removeListener (this); }

void UndoHistory::closeStep() { tree.copyState(); }

void UndoHistory::beginPresetLoad (const juce::String& presetName)
{
    closeStep();
    undo.beginNewTransaction ("Load " + presetName);
    loadingPreset = true;
}

void UndoHistory::endPresetLoad()
{
    closeStep();
    loadingPreset = false;
}

void UndoHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    if (loadingPreset)
        return;
    closeStep();
    undo.beginNewTransaction();
}
} // namespace dunmere
