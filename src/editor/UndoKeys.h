#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
class UndoHistory;

// The keys that step through the parameters' history, as desktop programs
// have them: Ctrl+Z back, Ctrl+Shift+Z or Ctrl+Y forward (Cmd on a Mac).
// Listening on the window's top level, they work whichever component has
// the focus, or none; a text field being typed in keeps them for its own
// text, and the window never sees them.
class UndoKeys : public juce::KeyListener
{
public:
    explicit UndoKeys (UndoHistory& historyToStep) :
        history (historyToStep)
    {
    }
    ~UndoKeys() override;

    // Moves the listening to this top level (the editor's changes as hosts and the standalone window put it in theirs).
    void listenOn (juce::Component& topLevel);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // Steps back or forward for an undo or redo key; false for any other key.
    static bool step (const juce::KeyPress& key, UndoHistory& history);

private:
    UndoHistory& history;
    juce::Component::SafePointer<juce::Component> listenedOn;
};
} // namespace dunmere
