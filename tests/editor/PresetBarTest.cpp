// The preset bar with a processor and a preset folder of the test's own.
#include "editor/PresetBar.h"
#include "BareXServer.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace dunmere
{
namespace
{
// Member order matters: the folder must exist as a value before the bar's PresetManager takes its
// path, and the bar, which works on the harness's processor, is declared after the harness so that
// it is destroyed first.
struct PresetBarFixture : ::testing::Test
{
    void SetUp() override
    {
        folder.createDirectory();
        // The painting test samples fixed positions within this 440 by 32 area, so a change of
        // size has to be carried over there.
        bar.setBounds (0, 0, 440, 32);
    }
    void TearDown() override { folder.deleteRecursively(); }

    // A fresh Uuid gives each test its own folder, so presets left by an earlier or parallel run
    // cannot turn up in the menu or block a save.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmere-preset-bar-" + juce::Uuid().toString());
    ProcessorHarness h;
    PresetBar bar { *h.processor, PresetManager (folder.getChildFile ("Presets")) };
};

// The menu's item texts, submenus as "Category/Item".
juce::StringArray itemsOf (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // A submenu is entered with its title added to the prefix and is not listed itself:
        // "Slide/" becomes "Slide/Open tunings/", giving "Slide/Open tunings/Open G Slide". In
        // "User/Ambient / Drone" the spaced slash is part of the item's own text.
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            items.addArray (itemsOf (*item.subMenu, prefix + item.text + "/"));
        else if (!item.isSeparator)
            items.add (prefix + item.text);
    }
    return items;
}
// Answers the dialogue on top with one of its buttons (1 OK or Replace, 0
// Cancel), typing the name first when given, and lets its callback run.
void answer (int button, const juce::String& name = {})
{
    auto* dialogue = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    // A failed ASSERT leaves only this helper, so the test goes on and its next checks fail as
    // well; read the first failure.
    ASSERT_NE (dialogue, nullptr) << "no dialogue is open";
    if (name.isNotEmpty())
        dialogue->getTextEditor ("name")->setText (name);
    dialogue->exitModalState (button);
    // The callback of a modal dialogue comes through the message loop. Running it here also lets
    // that callback open the next question, which the following call to answer then finds on top.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// The bridge tone a preset file holds, or -1 when it cannot be read.
float savedTone (const juce::File& file)
{
    // The -1 stands apart from the tones these tests save. A readable preset without a bridge tone
    // entry gives 0 instead, since an absent property converts to zero.
    const auto read = PresetManager::readFile (file);
    return read.preset ? (float)read.preset->state.getChildWithProperty ("id", "bridge_tone")["value"] : -1.0f;
}
} // namespace

TEST_F (PresetBarFixture, SaveAsAndRenameAskForTheNameAndBeforeReplacingAPreset)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "the dialogues need a display";
    tolerateXErrorsLikeAJuceApplication();
    const auto fileOf = [this] (const char* name) { return folder.getChildFile ("Presets").getChildFile (juce::String (name) + PresetManager::fileSuffix); };

    // Each save uses a different tone, 3, 5 or 7, so the number in a file tells which save wrote
    // it.
    h.setRaw ("bridge_tone", 3.0f);
    bar.askToSaveAs();
    answer (1, "Drone");
    EXPECT_EQ (bar.currentName(), "Drone");
    EXPECT_EQ (savedTone (fileOf ("Drone")), 3.0f);

    h.setRaw ("bridge_tone", 5.0f);
    bar.askToSaveAs();
    // The name is already taken, so this answer leads to a second dialogue asking whether to
    // replace. Cancelling there must leave the file at 3, not 5.
    answer (1, "Drone");
    answer (0); // keep the one there
    EXPECT_EQ (savedTone (fileOf ("Drone")), 3.0f);
    bar.askToSaveAs();
    answer (1, "Drone");
    answer (1); // replace it
    EXPECT_EQ (savedTone (fileOf ("Drone")), 5.0f);

    // Sets up two presets with different sounds, Drone at 5 and Other at 7, then makes Drone
    // current again for the renaming.
    h.setRaw ("bridge_tone", 7.0f);
    bar.askToSaveAs();
    answer (1, "Other");
    ASSERT_TRUE (bar.load ("Drone").wasOk());
    bar.askToRename();
    answer (0); // changed their mind
    EXPECT_TRUE (fileOf ("Drone").existsAsFile());
    bar.askToRename();
    // Renaming onto a taken name asks first as well. Once confirmed, Drone's file is gone and
    // Other holds Drone's 5 in place of its own 7.
    answer (1, "Other");
    answer (1);
    EXPECT_EQ (bar.currentName(), "Other");
    EXPECT_FALSE (fileOf ("Drone").exists());
    EXPECT_EQ (savedTone (fileOf ("Other")), 5.0f);
    // No dialogue may be left waiting, as it would take the answers meant for a later one.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PresetBarFixture, StepsThroughTheFactoryPresetsAndMarksAChangedSound)
{
    EXPECT_EQ (bar.shownName(), "Clean Bridge");
    bar.step (+1);
    EXPECT_EQ (bar.currentName(), "Warm Neck");
    EXPECT_EQ (h.raw ("pickup"), 2.0f);
    EXPECT_FALSE (bar.isModified());

    // The star comes from comparing the sound with the loaded preset, not from a flag set on the
    // first edit: putting the neck tone back to the preset's 6.5 removes it.
    h.setRaw ("neck_tone", 2.0f);
    EXPECT_EQ (bar.shownName(), "Warm Neck *");
    h.setRaw ("midi_mode", 1.0f); // controller set-up is no part of a sound
    h.setRaw ("neck_tone", 6.5f);
    EXPECT_EQ (bar.shownName(), "Warm Neck");

    // From Warm Neck, the second preset, one step back reaches Clean Bridge and the next wraps.
    // The list ends with the factory presets here because this test's folder holds no user
    // presets.
    bar.step (-1);
    bar.step (-1); // wraps round to the last
    EXPECT_EQ (bar.currentName(), juce::String (factoryPresets().back().name));
    // Still 1 after several loads: presets neither store this parameter's change nor reset it.
    EXPECT_EQ (h.raw ("midi_mode"), 1.0f);
}

TEST_F (PresetBarFixture, SavesRenamesAndDeletesUserPresetsAndListsThemInTheMenu)
{
    h.setRaw ("tuning", 6.0f);
    EXPECT_TRUE (bar.isModified());
    EXPECT_TRUE (bar.renameCurrent ("Mine", false).failed()) << "a factory preset keeps its name";
    EXPECT_TRUE (bar.deleteCurrent().failed());

    // The last argument says whether an existing preset may be replaced; with false a taken name
    // makes the call fail, as the repeat below shows.
    ASSERT_TRUE (bar.saveAs ("Drone", "Ambient", false).wasOk());
    EXPECT_EQ (bar.shownName(), "Drone");
    EXPECT_TRUE (bar.isUserPreset());
    EXPECT_TRUE (bar.saveAs ("Drone", "Ambient", false).failed()) << "never over a preset without asking";

    auto items = itemsOf (bar.makeMenu());
    EXPECT_TRUE (items.contains ("Jazz/Jazz Box")) << items.joinIntoString (", ");
    EXPECT_TRUE (items.contains ("Slide/Open tunings/Open G Slide"));
    EXPECT_TRUE (items.contains ("User/Ambient / Drone"));
    for (const auto* action : { "Save", "Save As...", "Rename...", "Delete" })
        EXPECT_TRUE (items.contains (action)) << action;

    ASSERT_TRUE (bar.renameCurrent ("Low Drone", false).wasOk());
    // User presets come after the factory ones in stepping order. Leaving this one puts the tuning
    // back to 0, so the 6 after loading can only come from the saved file.
    bar.step (+1); // past the last user preset, round to the first factory one
    EXPECT_EQ (bar.currentName(), "Clean Bridge");
    EXPECT_EQ (h.raw ("tuning"), 0.0f);
    ASSERT_TRUE (bar.load ("Low Drone").wasOk());
    EXPECT_EQ (h.raw ("tuning"), 6.0f);

    ASSERT_TRUE (bar.deleteCurrent().wasOk());
    // Deleting the current preset falls back to the first factory one, so the bar still has a
    // valid current preset.
    EXPECT_EQ (bar.currentName(), "Clean Bridge");
    EXPECT_FALSE (itemsOf (bar.makeMenu()).contains ("User/Ambient / Low Drone"));
    EXPECT_TRUE (bar.load ("Low Drone").failed());
}

TEST_F (PresetBarFixture, CtrlZUndoesAndCtrlShiftZRedoes)
{
    // The load changes many parameters but must undo as a whole; the pickup goes from 0 to 2 here,
    // back to 0 on undo and to 2 again on redo.
    bar.step (+1); // one step: the load
    const auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (bar.keyPressed (juce::KeyPress ('Z', command, 0)));
    EXPECT_EQ (h.raw ("pickup"), 0.0f);
    EXPECT_TRUE (bar.keyPressed (juce::KeyPress ('Z', command | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (h.raw ("pickup"), 2.0f);
    // Without the modifier the key is reported as unused, which lets JUCE offer it to other
    // components.
    EXPECT_FALSE (bar.keyPressed (juce::KeyPress ('Z', {}, 0)));
}

TEST_F (PresetBarFixture, PaintsItsNameAndButtons)
{
    const auto shot = bar.createComponentSnapshot (bar.getLocalBounds());

    const auto folderOut = juce::File (DUNMERE_ARTEFACTS_DIR).getChildFile ("editor");
    folderOut.createDirectory();
    auto out = folderOut.getChildFile ("preset-bar.png").createOutputStream();
    ASSERT_NE (out, nullptr);
    // JUCE opens an existing file for appending, so the stream is rewound and cut off; otherwise a
    // second run would add its image after the old one.
    out->setPosition (0);
    out->truncate();
    juce::PNGImageFormat().writeImageToStream (shot, *out);

    // Something is drawn in each of the three parts.
    for (const int x : { 16, 160, 300, 350, 410 }) // previous, name, next, undo, redo
    {
        // Counts the distinct colours in a patch 17 pixels wide and 32 high around each position.
        // A flat background gives one, while a drawn shape or text with smoothed edges gives more
        // than three.
        std::set<juce::uint32> colours;
        for (int y = 0; y < 32; ++y)
            for (int dx = -8; dx <= 8; ++dx)
                colours.insert (shot.getPixelAt (x + dx, y).getARGB());
        EXPECT_GT (colours.size(), 3u) << "at x " << x;
    }
}
} // namespace dunmere
