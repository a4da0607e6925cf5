// User presets through real files in a data folder of the test's own.
#include "processor/PresetManager.h"
#include "processor/StateCodec.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchDataHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace dunmere
{
namespace
{
// Wraps a copy of the processor's present state as a preset. The fixed description is looked for
// again when the presets are listed.
Preset currentAs (DunmereAudioProcessor& processor, const juce::String& name, const juce::String& category = "Lead")
{
    return PresetCodec::fromState (processor.parameters.copyState(), name, category, "a test sound");
}

// Lists every file and not just presets, so a leftover temporary file would show. The names are
// sorted because a folder gives them in no fixed order.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// The preset-file form of a state text, with a header that declares its length.
juce::MemoryBlock blobOf (const juce::String& xml)
{
    juce::MemoryBlock blob;
    // Text that does not parse leaves the block empty.
    auto element = juce::parseXML (xml);
    if (element != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*element, blob);
    return blob;
}
} // namespace

TEST (PresetManager, LivesInTheDataFolderUnderTheMakerAndProduct)
{
    // Must come before any call to defaultFolder, so that the presets land in the scratch folder
    // and not in the user's own data.
    ScratchDataHome home;
    EXPECT_EQ (PresetManager::defaultFolder(), home.folder.getChildFile ("Orvalen/Orvalen Tessaly Dunmere/Presets"));
    // Without the variable, the folder falls back to ~/.local/share, the default of the XDG rules.
    // The check passes only if defaultFolder reads the environment at each call and keeps no
    // earlier answer.
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (PresetManager::defaultFolder(), juce::File ("~/.local/share/Orvalen/Orvalen Tessaly Dunmere/Presets"));
}

// One continuous story in which each step builds on the files left by the one before, so steps
// cannot be reordered freely. ASSERT guards the saves and renames that later steps depend on.
TEST (PresetManager, SavesReloadsRenamesAndDeletesThroughRealFiles)
{
    ScratchDataHome home;
    const PresetManager manager (PresetManager::defaultFolder());
    ProcessorHarness h;
    h.setRaw ("pickup", 2.0f);
    h.setRaw ("neck_tone", 3.5f);
    h.setRaw ("tuning", 4.0f);

    ASSERT_TRUE (manager.save (currentAs (*h.processor, "My Slide"), false).wasOk());
    EXPECT_EQ (filesIn (manager.folder()), juce::StringArray ("My Slide.dunmerepreset")) << "no temporary file is left behind";

    // The file is a saved state with the codec's revision.
    juce::MemoryBlock written;
    ASSERT_TRUE (manager.fileFor ("My Slide").loadFileAsData (written));
    // The bytes on disk must be readable as plugin state, which shows that presets and host
    // sessions share one format.
    EXPECT_TRUE (StateCodec::read (written.getData(), (int)written.getSize()).state.has_value());
    EXPECT_TRUE (juce::AudioProcessor::getXmlFromBinary (written.getData(), (int)written.getSize())->getStringAttribute ("revision") ==
                 juce::String (StateCodec::currentRevision));

    // Never over an existing preset unless asked for.
    h.setRaw ("neck_tone", 9.0f);
    // The edited tone of 9 is offered under a name already taken. The file must still say 3.5
    // after the refusal, and 9 only once overwriting is allowed.
    const auto refused = manager.save (currentAs (*h.processor, "My Slide"), false);
    EXPECT_TRUE (refused.failed() && refused.getErrorMessage().contains ("My Slide.dunmerepreset"));
    EXPECT_NEAR ((float)manager.find ("My Slide").preset->state.getChildWithProperty ("id", "neck_tone")["value"], 3.5f, 1.0e-4f);
    EXPECT_TRUE (manager.save (currentAs (*h.processor, "My Slide"), true).wasOk());
    EXPECT_NEAR ((float)manager.find ("My Slide").preset->state.getChildWithProperty ("id", "neck_tone")["value"], 9.0f, 1.0e-4f);

    // Loading it into another processor gives that sound.
    ProcessorHarness other;
    const auto mine = manager.find ("My Slide");
    ASSERT_TRUE (mine.preset.has_value()) << mine.error;
    // The second processor has seen none of the edits above, so these values can come only from
    // the file.
    other.processor->applyPreset (mine.preset->state);
    EXPECT_EQ (other.raw ("pickup"), 2.0f);
    EXPECT_EQ (other.raw ("tuning"), 4.0f);
    EXPECT_NEAR (other.raw ("neck_tone"), 9.0f, 1.0e-4f);

    // Save as, then rename: never over another preset unless asked for.
    ASSERT_TRUE (manager.save (currentAs (*h.processor, "Second", "Clean"), false).wasOk());
    // The refused rename must leave "Second" in place, or the next rename would have nothing to
    // work on.
    EXPECT_TRUE (manager.rename ("Second", "My Slide", false).failed());
    ASSERT_TRUE (manager.rename ("Second", "Bell Tone", false).wasOk());
    EXPECT_EQ (filesIn (manager.folder()), juce::StringArray ("Bell Tone.dunmerepreset", "My Slide.dunmerepreset"));

    // Listed by category, then name.
    const auto listed = manager.list();
    ASSERT_EQ (listed.size(), 2u);
    EXPECT_EQ (listed[0].name, "Bell Tone");
    EXPECT_EQ (listed[0].category, "Clean");
    EXPECT_EQ (listed[1].name, "My Slide");
    EXPECT_EQ (listed[1].description, "a test sound");

    ASSERT_TRUE (manager.remove ("Bell Tone").wasOk());
    // Removing a preset that is already gone is reported as a failure, not passed over.
    EXPECT_TRUE (manager.remove ("Bell Tone").failed());
    EXPECT_EQ (filesIn (manager.folder()), juce::StringArray ("My Slide.dunmerepreset"));
}

TEST (PresetManager, RefusesNamesThatAreNoFileOrAFactoryPreset)
{
    ScratchDataHome home;
    const PresetManager manager (PresetManager::defaultFolder());
    ProcessorHarness h;
    // Empty and blank names, path characters, the parent folder, a colon and a leading space, then
    // two factory names. "jazz box" in lower case shows that the clash with a factory name is
    // found whatever the case.
    for (const juce::String name : { "", "  ", "a/b", "..", "x:y", " lead", "Clean Bridge", "jazz box" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (manager.save (currentAs (*h.processor, name), false).failed());
    }
    // A refusal must come before anything is written, so not even an empty file may remain.
    EXPECT_TRUE (filesIn (manager.folder()).isEmpty());
}

TEST (PresetManager, RefusesBadFilesWithTheirReasonAndChangesNothing)
{
    ScratchDataHome home;
    const PresetManager manager (PresetManager::defaultFolder());
    ProcessorHarness h;
    ASSERT_TRUE (manager.save (currentAs (*h.processor, "Good"), false).wasOk());
    juce::MemoryBlock good;
    ASSERT_TRUE (manager.fileFor ("Good").loadFileAsData (good));

    // Each row fails at a different stage of reading. Four bytes are too few for the header;
    // sixteen are enough, so "Not A State" gets as far as the magic number; half of a good file
    // has a proper header but broken text. The remaining rows are well-formed XML with contents
    // the codec must turn down.
    const struct
    {
        const char* name;
        juce::MemoryBlock contents;
        const char* reason;
    } cases[] {
        { "Truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2), "not well-formed" },
        { "Too Short", juce::MemoryBlock ("VC2!", 4), "shorter than the 8-byte header" },
        { "Not A State", juce::MemoryBlock ("RIFF....WAVEfmt ", 16), "magic number" },
        { "From The Future", blobOf ("<DunmereState revision=\"99\"><PARAM id=\"pickup\" value=\"1\"/></DunmereState>"), "revision '99'" },
        { "Unknown Parameter", blobOf ("<DunmereState revision=\"1\"><PARAM id=\"chorus_depth\" value=\"1\"/></DunmereState>"), "'chorus_depth'" },
        { "Out Of Range", blobOf ("<DunmereState revision=\"1\"><PARAM id=\"bridge_volume\" value=\"12\"/></DunmereState>"), "12 for bridge_volume" },
        { "Another Root", blobOf ("<PluginState revision=\"1\"><PARAM id=\"pickup\" value=\"1\"/></PluginState>"), "root element" },
    };

    // Moves the state off its default before the snapshot, so that a reset to defaults would show
    // up as a change too.
    h.setRaw ("pickup", 1.0f);
    const auto before = h.processor->parameters.copyState().toXmlString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = manager.fileFor (c.name);
        // Writes straight to the preset's path, since save would not produce files like these.
        ASSERT_TRUE (file.replaceWithData (c.contents.getData(), c.contents.getSize()));

        const auto read = manager.find (c.name);
        EXPECT_FALSE (read.preset.has_value());
        // The message has to name both the file and the reason, so that a user can tell which
        // preset is broken and why.
        EXPECT_TRUE (read.error.contains (file.getFullPathName())) << read.error;
        EXPECT_TRUE (read.error.contains (c.reason)) << read.error;
        EXPECT_EQ (h.processor->parameters.copyState().toXmlString(), before);
    }

    // The good preset still lists and loads; every bad one is named as a problem.
    juce::StringArray problems;
    // Bad files must not stop the listing: they are left out of the result and reported through
    // the optional array, one entry for each of the seven.
    const auto listed = manager.list (&problems);
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "Good");
    EXPECT_EQ (problems.size(), (int)std::size (cases));
    EXPECT_TRUE (manager.fileFor ("Good").existsAsFile());

    // A missing preset gets a message of its own, distinct from that of a file which exists but
    // cannot be read.
    EXPECT_TRUE (manager.find ("Nothing Like It").error.contains ("no preset named 'Nothing Like It'"));
}

// Not a timed test: the figure is printed for the record.
TEST (PresetManager, ListsAThousandPresets)
{
    ScratchDataHome home;
    const PresetManager manager (PresetManager::defaultFolder());
    ProcessorHarness h;
    // Even numbers go to Clean and odd ones to Metal, 500 each, so the listing has two categories
    // to sort apart.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (manager.save (currentAs (*h.processor, "User " + juce::String (i), i % 2 == 0 ? "Clean" : "Metal"), false).wasOk());

    // Taken after the saves, so that only reading and sorting the listing is measured.
    const auto started = std::chrono::steady_clock::now();
    const auto listed = manager.list();
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ (listed.size(), 1000u);
    EXPECT_EQ (listed.front().category, "Clean");
    std::printf ("listing 1000 user presets: %.1f ms\n", elapsed);
}
} // namespace dunmere
