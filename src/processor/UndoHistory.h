#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace dunmere
{
// The player's edits as steps a player recognises: one per change gesture (a
// knob drag from press to release, a click on a switch or a choice), and one
// for a whole preset load however many parameters it changes. Only gestures
// become steps: host automation moves parameters without one, and what the
// player plays (keyswitches, learned controllers) is written back outside the
// history, so taking a step back never takes those back with it.
class UndoHistory : private juce::AudioProcessorListener
{
public:
    UndoHistory (juce::AudioProcessor& processor, juce::UndoManager& steps);
    ~UndoHistory() override;

    // Message thread: everything a preset load changes is one step.
    void beginPresetLoad (const juce::String& presetName);
    void endPresetLoad();

    // Message thread: parameter writes made by `write` are not steps.
    template <typename Write>
    void writeUnrecorded (Write&& write)
    {
        ++unrecordedWrites;
        write();
        --unrecordedWrites;
    }

    // Message thread: one step back or forward.
    bool undo();
    bool redo();
    // A restored state starts a history of its own.
    void forget();

private:
    struct Change
    {
        int index;
        float before, after; // normalised
    };
    class ParameterStep;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    bool recording() const { return unrecordedWrites == 0 && !applyingStep && !loadingPreset; }
    std::vector<float> allValues() const;
    void record (std::vector<Change> changes, const juce::String& name);
    void apply (const std::vector<Change>& changes, bool forward);

    juce::AudioProcessor& processor;
    juce::UndoManager& manager;
    std::map<int, float> valuesAtGestureStart;
    std::vector<float> valuesBeforeLoad;
    juce::String loadingPresetName;
    int unrecordedWrites = 0;
    bool loadingPreset = false;
    bool applyingStep = false;
};
} // namespace dunmere
