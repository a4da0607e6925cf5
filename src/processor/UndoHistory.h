#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace dunmere
{
// Groups the parameter tree's undo history into steps a player recognises:
// one step per change gesture (a knob drag from press to release), and one
// for a whole preset load however many parameters it changes. The tree
// records the changes itself as it writes them (message thread); this only
// says where a step begins, and closes the step before by making the tree
// write what is still pending.
class UndoHistory : private juce::AudioProcessorListener
{
public:
    UndoHistory (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager);
    ~UndoHistory() override;

    // Message thread: everything changed until the next gesture is one step.
    void beginPresetLoad (const juce::String& presetName);
    void endPresetLoad();

    // Message thread: one step back or forward. The tree writes what it still
    // holds back first, so a knob turned just before is the step taken back.
    bool undo();
    bool redo();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;

    // Writes the parameters' pending values into the tree, and so into the
    // step that is open.
    void closeStep();

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    juce::UndoManager& manager;
    bool loadingPreset = false;
};
} // namespace dunmere
