/*
 * Keeps the bar's current preset in step with the processor's parameters. Stepping and loading
 * hand a preset's state to the processor and then record it with markLoaded; saving goes the other
 * way, copying the parameters into a preset for the manager. The menu works by item ids into the
 * combined list, which refreshList rebuilds with the factory presets first, and the name dialogues
 * lead back to the same save and rename methods. A timer polls the parameters and the undo
 * history, so changes made outside the bar show up too.
 */
#include "PresetBar.h"

#include "UndoKeys.h"
#include "processor/DunmereAudioProcessor.h"

#include <cmath>

namespace dunmere
{
namespace
{
constexpr int pollIntervalMs = 100;
constexpr int historyButtonWidth = 58;
constexpr int userCategoryBase = 1000; // menu item ids: factory presets from 1, user ones from here
constexpr int saveItem = 1, saveAsItem = 2, renameItem = 3, deleteItem = 4;
// Far above the preset ids, so that 100001 for Save stays apart from user presets counted up from
// 1000.
constexpr int actionBase = 100000;
const juce::String userCategory ("User");

// The value the preset gives a parameter, or its default.
float presetValue (const Preset& preset, const ParameterRow& row)
{
    // A parameter without a child in the preset's state falls back to the table's default, so
    // isModified can compare it like the rest.
    const auto child = preset.state.getChildWithProperty ("id", juce::String (row.id));
    return child.isValid() ? (float)child["value"] : row.defaultValue;
}
} // namespace

// The list must be built before current is copied from its front, and it needs at least one
// factory preset. Nothing is applied to the processor here: the bar assumes that preset, and the
// star appears if the parameters differ from it.
PresetBar::PresetBar (DunmereAudioProcessor& owner, PresetManager presets) :
    processor (owner),
    manager (std::move (presets))
{
    refreshList();
    current = all.front(); // a fresh instrument plays the first factory preset
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    nameButton.setTooltip ("Presets by category; save, rename or delete");
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (+1); };
    nameButton.onClick = [this] { showMenu(); };
    undoButton.setTooltip ("Undo the last change (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");
    undoButton.onClick = [this] { processor.undoSteps().undo(); };
    redoButton.onClick = [this] { processor.undoSteps().redo(); };
    for (auto* button : { &previousButton, &nextButton, &nameButton, &undoButton, &redoButton })
        addAndMakeVisible (*button);
    // Run once by hand so that the name and the undo buttons are filled in before the first tick.
    timerCallback();
    startTimer (pollIntervalMs);
}

// The timer base class is destroyed after the members, so it is stopped while the buttons its
// callback touches still exist.
PresetBar::~PresetBar() { stopTimer(); }

// Cuts strips off the two ends and leaves the rest to the name. In a bar of 400 by 24, redo takes
// x 342 to 400, undo 284 to 340, next 254 to 278, previous 0 to 24 and the name 28 to 250.
void PresetBar::resized()
{
    auto area = getLocalBounds();
    const auto buttonWidth = area.getHeight();
    redoButton.setBounds (area.removeFromRight (historyButtonWidth));
    undoButton.setBounds (area.removeFromRight (historyButtonWidth).withTrimmedRight (2));
    area.removeFromRight (6);
    previousButton.setBounds (area.removeFromLeft (buttonWidth));
    nextButton.setBounds (area.removeFromRight (buttonWidth));
    nameButton.setBounds (area.reduced (4, 0));
}

bool PresetBar::keyPressed (const juce::KeyPress& key) { return UndoKeys::step (key, processor.undoSteps()); }

// Factory presets go in first and in their own order, so index i below the factory count means the
// same preset here and in factoryPresets(). The menu ids rely on that.
void PresetBar::refreshList()
{
    all.clear();
    for (const auto& factory : factoryPresets())
        all.push_back (PresetCodec::fromFactory (factory));
    for (auto& user : manager.list())
        all.push_back (std::move (user));
}

// Decided by name alone: whatever is not called like a factory preset counts as the user's.
bool PresetBar::isUserPreset() const { return findFactoryPreset (current.name.toStdString()) == nullptr; }

bool PresetBar::isModified() const
{
    for (const auto& row : parameterTable())
    {
        if (row.presetAgnostic)
            continue;
        const auto* value = processor.parameters.getRawParameterValue (row.id);
        // Half a step of tolerance hides rounding: with a step of 0.01, a difference of 0.004 is
        // no change and 0.006 is one. A parameter the processor does not hold is passed over.
        if (value != nullptr && std::abs (value->load() - presetValue (current, row)) > row.step * 0.5f)
            return true;
    }
    return false;
}

juce::String PresetBar::shownName() const { return current.name + (isModified() ? " *" : ""); }

void PresetBar::timerCallback()
{
    undoButton.setEnabled (processor.undoManager.canUndo());
    redoButton.setEnabled (processor.undoManager.canRedo());
    if (nameButton.getButtonText() != shownName())
        nameButton.setButtonText (shownName());
}

// Records what the bar shows and refreshes the label at once; it does not touch the sound, so
// callers apply the preset themselves where that is wanted.
void PresetBar::markLoaded (const Preset& preset)
{
    current = preset;
    timerCallback();
}

void PresetBar::step (int direction)
{
    refreshList();
    const auto count = (int)all.size();
    auto index = 0;
    // The current preset is found again by name, since the list has just been rebuilt. The last
    // match wins, and a name no longer listed leaves index 0.
    for (int i = 0; i < count; ++i)
        if (all[(size_t)i].name == current.name)
            index = i;
    // Adding count before the second remainder keeps the index from going negative: from 0 with
    // direction -1 and 10 presets, -1 becomes 9, the last one.
    const auto& next = all[(size_t)(((index + direction) % count + count) % count)];
    processor.applyPreset (next.state, next.name);
    markLoaded (next);
}

// Looks the name up through the manager rather than in the list. On failure the processor and the
// current preset stay as they were, and the caller gets the reason.
juce::Result PresetBar::load (const juce::String& name)
{
    const auto read = manager.find (name);
    if (!read.preset)
        return juce::Result::fail (read.error);
    processor.applyPreset (read.preset->state, read.preset->name);
    markLoaded (*read.preset);
    return juce::Result::ok();
}

// Takes a snapshot of the live parameters. It becomes the current preset only once the manager has
// saved it, so a failed save keeps the old name and its star.
juce::Result PresetBar::saveAs (const juce::String& name, const juce::String& category, bool overwrite)
{
    const auto preset = PresetCodec::fromState (processor.parameters.copyState(), name, category, {});
    const auto saved = manager.save (preset, overwrite);
    if (saved.wasOk())
        markLoaded (preset);
    return saved;
}

juce::Result PresetBar::renameCurrent (const juce::String& newName, bool overwrite)
{
    if (!isUserPreset())
        return juce::Result::fail ("'" + current.name + "' is a factory preset: save it under a name of your own first");
    const auto renamed = manager.rename (current.name, newName, overwrite);
    if (renamed.wasOk())
        current.name = newName;
    // Runs after a failure as well, when it simply finds the old name still in place.
    timerCallback();
    return renamed;
}

juce::Result PresetBar::deleteCurrent()
{
    if (!isUserPreset())
        return juce::Result::fail ("'" + current.name + "' is a factory preset and cannot be deleted");
    const auto removed = manager.remove (current.name);
    // The bar moves to the first factory preset without applying it: the sound stays as it was,
    // and the star shows if it differs. The removed preset remains in the list until the next
    // refreshList.
    if (removed.wasOk())
        markLoaded (all.front());
    return removed;
}

// Builds the menu from a fresh list, grouping factory presets by category in the order the
// categories first appear. The entry whose name equals the current one is ticked.
juce::PopupMenu PresetBar::makeMenu()
{
    refreshList();
    juce::StringArray categories;
    for (const auto& factory : factoryPresets())
        categories.addIfNotAlreadyThere (factory.category);

    juce::PopupMenu menu;
    for (const auto& category : categories)
    {
        juce::PopupMenu sub;
        // Ids start at 1 because JUCE reports 0 for a menu closed without a choice.
        for (int i = 0; i < (int)factoryPresets().size(); ++i)
            if (category == factoryPresets()[(size_t)i].category)
                sub.addItem (i + 1, factoryPresets()[(size_t)i].name, true, all[(size_t)i].name == current.name);
        menu.addSubMenu (category, sub);
    }

    juce::PopupMenu user;
    // The id carries the index into the whole list, not into the user part: with 10 factory
    // presets, the first user preset gets 1010, and showMenu subtracts 1000 to reach index 10.
    for (int i = (int)factoryPresets().size(); i < (int)all.size(); ++i)
    {
        const auto& preset = all[(size_t)i];
        user.addItem (userCategoryBase + i, preset.category.isEmpty() ? preset.name : preset.category + " / " + preset.name, true, preset.name == current.name);
    }
    menu.addSubMenu (userCategory, user, user.getNumItems() > 0);

    menu.addSeparator();
    menu.addItem (actionBase + saveItem, "Save", isUserPreset());
    menu.addItem (actionBase + saveAsItem, "Save As...");
    menu.addItem (actionBase + renameItem, "Rename...", isUserPreset());
    menu.addItem (actionBase + deleteItem, "Delete", isUserPreset());
    return menu;
}

// The menu returns its choice later, when the bar may already be gone, hence the safe pointer.
// Actions are tested before presets because their ids also lie above userCategoryBase.
void PresetBar::showMenu()
{
    makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton),
                              [safe = juce::Component::SafePointer<PresetBar> (this)] (int chosen)
                              {
                                  if (safe == nullptr || chosen == 0)
                                      return;
                                  auto& bar = *safe;
                                  if (chosen == actionBase + saveItem)
                                      bar.showProblem (bar.saveAs (bar.current.name, bar.current.category, true));
                                  else if (chosen == actionBase + saveAsItem)
                                      bar.askToSaveAs();
                                  else if (chosen == actionBase + renameItem)
                                      bar.askToRename();
                                  else if (chosen == actionBase + deleteItem)
                                      bar.showProblem (bar.deleteCurrent());
                                  else if (chosen >= userCategoryBase && chosen - userCategoryBase < (int)bar.all.size())
                                      bar.showProblem (bar.load (bar.all[(size_t)(chosen - userCategoryBase)].name));
                                  else if (chosen >= 1 && chosen <= (int)factoryPresets().size())
                                      bar.showProblem (bar.load (factoryPresets()[(size_t)(chosen - 1)].name));
                              });
}

void PresetBar::askToSaveAs()
{
    askForNameThen ("Save preset as",
                    [] (PresetBar& bar, const juce::String& name, bool overwrite) { return bar.saveAs (name, bar.current.category, overwrite); });
}

void PresetBar::askToRename()
{
    askForNameThen ("Rename preset", [] (PresetBar& bar, const juce::String& name, bool overwrite) { return bar.renameCurrent (name, overwrite); });
}

// Shows the name dialogue and returns at once; the action runs from the callback. JUCE deletes the
// window when it is dismissed, as the last argument asks, so nothing here deletes it.
void PresetBar::askForNameThen (const juce::String& title, NamedAction action)
{
    auto* window = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", current.name);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, safe = juce::Component::SafePointer<PresetBar> (this), action = std::move (action)] (int button)
                                 {
                                     // Escape and Cancel give 0 and end here. Spaces around the
                                     // name are trimmed before it is used for the file lookup.
                                     if (button == 1 && safe != nullptr)
                                         safe->actAskingBeforeReplacing (window->getTextEditorContents ("name").trim(), action);
                                 }),
                             true);
}

// Runs the action straight away for a free name, or after a confirmation for a taken one. The
// file's existence decides, so entering the current user preset's own name asks too.
void PresetBar::actAskingBeforeReplacing (const juce::String& name, NamedAction action)
{
    if (!manager.fileFor (name).exists())
    {
        // Passes overwrite as false, leaving the manager to judge a file that turns up after the
        // check.
        showProblem (action (*this, name, false));
        return;
    }
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        "Replace preset",
                                        "A preset named '" + name + "' exists. Replace it?",
                                        "Replace",
                                        "Cancel",
                                        this,
                                        juce::ModalCallbackFunction::create (
                                            [safe = juce::Component::SafePointer<PresetBar> (this), name, action = std::move (action)] (int replace)
                                            {
                                                if (safe != nullptr && replace != 0)
                                                    safe->showProblem (action (*safe, name, true));
                                            }));
}

void PresetBar::showProblem (const juce::Result& result)
{
    if (result.failed())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Presets", result.getErrorMessage(), {}, this);
}
} // namespace dunmere
