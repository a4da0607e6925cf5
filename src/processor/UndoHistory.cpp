#include "UndoHistory.h"

namespace dunmere
{
UndoHistory::UndoHistory (juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager) :
    processor (owner),
    tree (parameters),
    manager (undoManager)
{
    processor.addListener (this);
}

UndoHistory::~UndoHistory() { processor.removeListener (this); }

void UndoHistory::closeStep() { tree.copyState(); }

bool UndoHistory::undo()
{
    closeStep();
    return manager.undo();
}

bool UndoHistory::redo()
{
    closeStep();
    return manager.redo();
}

void UndoHistory::beginPresetLoad (const juce::String& presetName)
{
    closeStep();
    manager.beginNewTransaction ("Load " + presetName);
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
    manager.beginNewTransaction();
}
} // namespace dunmere
