#pragma once

#include "processor/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace dunmere
{
class DunmereAudioProcessor;

// The preset bar: the current preset's name with a mark while the sound
// differs from it, previous and next, and a menu of every preset by category
// with save, save as, rename and delete. The list runs through the factory
// presets, then the user's; loading keeps the controller set-up. A save
// never replaces another preset without asking, and every failure is shown
// with its reason. Undo and redo step through the parameter history (the
// keys too, UndoKeys, which the editor listens to from anywhere).
class PresetBar : public juce::Component, private juce::Timer
{
public:
    PresetBar (DunmereAudioProcessor& processor, PresetManager manager);
    ~PresetBar() override;

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // What the buttons and the menu do, without the dialogues.
    juce::String currentName() const { return current.name; }
    bool isModified() const;
    bool isUserPreset() const;
    void step (int direction); // +1 next, -1 previous, wrapping round
    juce::Result load (const juce::String& name);
    juce::Result saveAs (const juce::String& name, const juce::String& category, bool overwrite);
    juce::Result renameCurrent (const juce::String& newName, bool overwrite);
    juce::Result deleteCurrent();
    juce::PopupMenu makeMenu();
    // The menu's "Save As..." and "Rename...": a dialogue asks for the name,
    // and another whether to replace a preset of that name.
    void askToSaveAs();
    void askToRename();

    // The name as shown: with a trailing " *" while modified.
    juce::String shownName() const;

private:
    void timerCallback() override;
    void refreshList();
    void showMenu();
    // Saving or renaming under a name, over a preset of that name or not.
    using NamedAction = std::function<juce::Result (PresetBar&, const juce::String& name, bool overwrite)>;
    void askForNameThen (const juce::String& title, NamedAction action);
    void actAskingBeforeReplacing (const juce::String& name, NamedAction action);
    void showProblem (const juce::Result& result);
    void markLoaded (const Preset& preset);

    DunmereAudioProcessor& processor;
    PresetManager manager;
    std::vector<Preset> all; // factory, then user
    Preset current;
    juce::TextButton previousButton { "<" }, nextButton { ">" }, nameButton, undoButton { "Undo" }, redoButton { "Redo" };
};
} // namespace dunmere
