// A MIDI map in a file of its own, through the real file in a scratch data
// folder: written whole, read back as it was, and every bad file refused
// with its reason while the map stays as it is.
#include "processor/MidiMapFile.h"
#include "processor/MidiMap.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"
#include "processor/StateCodec.h"
#include "support/ScratchDataHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace dunmere
{
namespace
{
// The row's index is the distance between the pointer findParameterRow returns and the start of
// the table, so pass only ids that the table holds.
int rowOf (const char* id) { return (int)(findParameterRow (id) - parameterTable().data()); }

// Lists folders as well as files, one level deep, so that anything left beside the map shows up by
// name.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    return names;
}

// A failed ASSERT_TRUE returns from this helper only. The calling test carries on and fails later,
// where it misses the file.
void writeBlob (const juce::File& file, const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    StateCodec::write (tree, blob);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
}
} // namespace

TEST (MidiMapFile, WritesTheMapWholeBesideThePresetsAndReadsItBack)
{
    // Must come before defaultFile(), whose path is expected to lie inside this scratch folder.
    ScratchDataHome home;
    const MidiMapFile file (MidiMapFile::defaultFile());
    EXPECT_EQ (file.file(), home.folder.getChildFile ("Orvalen/Orvalen Tessaly Dunmere/midi-map.dunmeremap"));

    MidiMap map;
    map.assign (20, rowOf (ParameterIds::bridgeTone));
    map.assign (7, rowOf (ParameterIds::neckVolume), true);
    map.assign (1, MidiMap::fingerVibrato);
    ASSERT_TRUE (file.write (map).wasOk());
    // Comparing the whole listing, not just the map's presence, makes a second file of any name
    // fail the test.
    EXPECT_EQ (filesIn (file.file().getParentDirectory()), juce::StringArray ("midi-map.dunmeremap")) << "a temporary file was left behind";

    MidiMap read;
    ASSERT_TRUE (file.readInto (read).wasOk());
    EXPECT_TRUE (read.toTree().isEquivalentTo (map.toTree())) << read.toTree().toXmlString();
    EXPECT_TRUE (read.mappingOf (7)->fine);

    // Forgetting everything is kept too: the next session starts empty.
    map.clear();
    // read still holds the three mappings from above, so finding it empty shows that an empty map
    // in the file replaces them instead of counting as nothing to read.
    ASSERT_TRUE (file.write (map).wasOk());
    ASSERT_TRUE (file.readInto (read).wasOk());
    EXPECT_TRUE (read.isEmpty());
}

TEST (MidiMapFile, AMissingFileLeavesTheMapAndAnUnwritableFolderIsReported)
{
    ScratchDataHome home;
    MidiMap map;
    map.assign (20, rowOf (ParameterIds::bridgeTone));
    // No file is a success, not an error, and the mapping assigned beforehand has to survive it.
    EXPECT_TRUE (MidiMapFile (home.folder.getChildFile ("none/midi-map.dunmeremap")).readInto (map).wasOk());
    EXPECT_EQ (map.mappingOf (20)->parameterIndex, rowOf (ParameterIds::bridgeTone));

    // A plain file standing where the parent folder should be makes the write fail without relying
    // on permissions. The message must name that path.
    const auto blocker = home.folder.getChildFile ("a-file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    const auto written = MidiMapFile (blocker.getChildFile ("midi-map.dunmeremap")).write (map);
    EXPECT_TRUE (written.failed());
    EXPECT_TRUE (written.getErrorMessage().contains (blocker.getFullPathName())) << written.getErrorMessage();
}

TEST (MidiMapFile, BadFilesAreRefusedWithTheirReasonAndTheMapStays)
{
    ScratchDataHome home;
    const auto target = home.folder.getChildFile ("midi-map.dunmeremap");

    // Maps controller 30, which the map read into never has, so one entry slipping through from a
    // refused file can be told apart.
    MidiMap good;
    good.assign (30, rowOf (ParameterIds::neckTone));
    juce::MemoryBlock goodBlob;
    StateCodec::write (good.toTree(), goodBlob);
    // Goes through copyXmlToBinary instead of StateCodec::write, so the blob carries exactly the
    // revision set here, one above the current one.
    juce::ValueTree newer (MidiMap::treeType);
    newer.setProperty ("revision", StateCodec::currentRevision + 1, nullptr);
    juce::MemoryBlock newerBlob;
    if (auto xml = newer.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, newerBlob);

    struct Case
    {
        const char* what;
        // The lambdas capture target and the blobs by reference, so they can run only while this
        // test's locals exist.
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] {
        { "cut short", [&] { target.replaceWithData (goodBlob.getData(), goodBlob.getSize() / 2); }, "not well-formed XML" },
        { "not a state", [&] { target.replaceWithText ("CC 20 = bridge tone"); }, "magic number" },
        { "the instrument's state", [&] { writeBlob (target, juce::ValueTree ("DunmereState")); }, "holds a 'DunmereState', not a MIDI map" },
        { "a newer revision", [&] { target.replaceWithData (newerBlob.getData(), newerBlob.getSize()); }, "revision" },
        { "too large",
          [&] {
              // One byte over the limit is the smallest size that must be refused. The temporary
              // block lives until the whole call ends, so its pointer stays valid for the write.
              target.replaceWithData (juce::MemoryBlock ((size_t)MidiMapFile::largestFileBytes + 1, true).getData(), (size_t)MidiMapFile::largestFileBytes + 1);
          },
          "larger than any MIDI map" },
        { "a folder", [&] { target.createDirectory(); }, "a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears whatever the case before left, file or folder, so that make() decides alone what
        // is at the path.
        target.deleteRecursively();
        c.make();

        MidiMap map;
        map.assign (20, rowOf (ParameterIds::bridgeTone));
        const auto read = MidiMapFile (target).readInto (map);
        ASSERT_TRUE (read.failed());
        EXPECT_TRUE (read.getErrorMessage().startsWith (target.getFullPathName() + ": ")) << read.getErrorMessage();
        EXPECT_TRUE (read.getErrorMessage().contains (c.reason)) << read.getErrorMessage();
        // Controller 20 still in place rules out a map cleared before the refusal, and 30 absent
        // rules out one filled halfway.
        EXPECT_EQ (map.mappingOf (20)->parameterIndex, rowOf (ParameterIds::bridgeTone));
        EXPECT_FALSE (map.mappingOf (30).has_value());
    }
}
} // namespace dunmere
