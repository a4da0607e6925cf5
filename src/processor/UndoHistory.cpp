/*
 * Turns finished gestures and preset loads into steps of the undo manager, and writes a step's
 * values back when it is undone or redone. A gesture or a load notes the values at its start and
 * compares them at its end; only a difference becomes a step. Writing a step back makes gestures
 * of its own, which return here through the listener, so a flag held during the writing keeps them
 * from being recorded again.
 */
#include "UndoHistory.h"

namespace dunmere
{
// One step: the parameters it changed, each from and to its value. The
// change has happened when the step is recorded, so its first perform does
// nothing.
class UndoHistory::ParameterStep : public juce::UndoableAction
{
public:
    ParameterStep (UndoHistory& owner, std::vector<Change> stepChanges) :
        history (owner),
        changes (std::move (stepChanges))
    {
    }

    bool perform() override
    {
        if (!justRecorded)
            history.apply (changes, true); // a redo
        justRecorded = false;
        return true;
    }

    bool undo() override
    {
        history.apply (changes, false);
        return true;
    }

    // The undo manager adds up these units to limit how much history it keeps.
    int getSizeInUnits() override { return (int)changes.size(); }

private:
    // A step works through its history, so it can be undone or redone only while that object
    // lives.
    UndoHistory& history;
    std::vector<Change> changes;
    bool justRecorded = true;
};

UndoHistory::UndoHistory (juce::AudioProcessor& owner, juce::UndoManager& steps) :
    processor (owner),
    manager (steps)
{
    processor.addListener (this);
}

UndoHistory::~UndoHistory() { processor.removeListener (this); }

bool UndoHistory::undo() { return manager.undo(); }

bool UndoHistory::redo() { return manager.redo(); }

void UndoHistory::forget()
{
    // A gesture still open now finds no start value when it ends, and so makes no step in the new
    // history.
    valuesAtGestureStart.clear();
    manager.clearUndoHistory();
}

std::vector<float> UndoHistory::allValues() const
{
    std::vector<float> values;
    for (const auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void UndoHistory::record (std::vector<Change> changes, const juce::String& name)
{
    if (changes.empty())
        return;
    // Without a new transaction the manager would join this action to the one before, and both
    // would be undone together.
    manager.beginNewTransaction (name);
    manager.perform (new ParameterStep (*this, std::move (changes)));
}

void UndoHistory::apply (const std::vector<Change>& changes, bool forward)
{
    // Set back to its former value when the function returns, after the last gesture has ended.
    const juce::ScopedValueSetter<bool> applying (applyingStep, true);
    const auto& parameters = processor.getParameters();
    for (const auto& change : changes)
    {
        auto* parameter = parameters[change.index];
        parameter->beginChangeGesture(); // the host records the step as the player's edit
        parameter->setValueNotifyingHost (forward ? change.after : change.before);
        parameter->endChangeGesture();
    }
}

void UndoHistory::beginPresetLoad (const juce::String& presetName)
{
    valuesBeforeLoad = allValues();
    loadingPresetName = presetName;
    loadingPreset = true;
}

void UndoHistory::endPresetLoad()
{
    loadingPreset = false;
    // A load made while a step is applied or inside an unrecorded write leaves no step.
    if (applyingStep || unrecordedWrites > 0)
        return;
    const auto after = allValues();
    std::vector<Change> changes;
    for (size_t i = 0; i < after.size() && i < valuesBeforeLoad.size(); ++i)
        if (!juce::exactlyEqual (after[i], valuesBeforeLoad[i]))
            changes.push_back ({ (int)i, valuesBeforeLoad[i], after[i] });
    record (std::move (changes), "Load " + loadingPresetName);
}

void UndoHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // A second begin for the same parameter keeps the first value.
    if (recording())
        valuesAtGestureStart.try_emplace (index, processor.getParameters()[index]->getValue());
}

void UndoHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    const auto started = valuesAtGestureStart.find (index);
    if (started == valuesAtGestureStart.end())
        return;
    const auto before = started->second;
    // A drag from 0.2 to 0.7 is recorded as that one change; a gesture that returns to its
    // starting value records nothing.
    valuesAtGestureStart.erase (started);
    if (const auto after = processor.getParameters()[index]->getValue(); !juce::exactlyEqual (after, before))
        record ({ { index, before, after } }, processor.getParameters()[index]->getName (100));
}
} // namespace dunmere
