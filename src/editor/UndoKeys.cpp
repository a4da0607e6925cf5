/*
 * Turns undo and redo key presses on a window into steps of the history, following the editor from
 * one top level to the next.
 */
#include "UndoKeys.h"

#include "processor/UndoHistory.h"

namespace dunmere
{
UndoKeys::~UndoKeys()
{
    // The safe pointer reads null once the window is gone, so a window deleted first is not
    // touched.
    if (listenedOn != nullptr)
        listenedOn->removeKeyListener (this);
}

void UndoKeys::listenOn (juce::Component& topLevel)
{
    if (listenedOn == &topLevel)
        return;
    if (listenedOn != nullptr)
        listenedOn->removeKeyListener (this);
    listenedOn = &topLevel;
    topLevel.addKeyListener (this);
}

bool UndoKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    return step (key, history);
}

bool UndoKeys::step (const juce::KeyPress& key, UndoHistory& history)
{
    const auto mods = key.getModifiers();
    // Alt is refused because AltGr can arrive as Ctrl+Alt.
    if (!mods.isCommandDown() || mods.isAltDown())
        return false;
    // The system may report the letter in either case, Shift held or not.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)key.getKeyCode());
    if (letter == 'Z' && !mods.isShiftDown())
        history.undo();
    else if ((letter == 'Z' && mods.isShiftDown()) || (letter == 'Y' && !mods.isShiftDown()))
        history.redo();
    else
        return false;
    // Reported as handled even when the history had nothing to step.
    return true;
}
} // namespace dunmere
