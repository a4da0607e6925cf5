/*
 * Checks where the sample library is looked for and which recording a note request finds, using
 * real folders and files on disk. The base fixture builds an empty program folder, the tests add
 * path files, library folders or recordings to it, and the returned location is compared with the
 * expected one. The second fixture extends the first, so its file lookups also pass through the
 * folder search. Files are rewritten or deleted between lookups in one test, so a lookup has to
 * reflect the disk as it is at that moment.
 */
#include "WavFixtures.h"
#include "samples/Samples.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace dunmere
{
using namespace wavfixtures;

namespace
{
// A program folder "app/bin" with its "app/Resources" sibling, and spare
// folders the path files can point at.
class LibraryFolders : public ::testing::Test
{
protected:
    // No SampleLibrary folder and no path file is made here, so a test starts from the plain
    // fallback case and adds what it needs.
    LibraryFolders()
    {
        executableFolder.createDirectory();
        resources.createDirectory();
    }

    // Replaces the whole file, so a second call for the same folder overrides the first path
    // instead of adding a line to it.
    void writePathFile (const juce::File& folder, const juce::String& contents) { folder.getChildFile ("SampleLibraryPath.txt").replaceWithText (contents); }

    juce::File makeFolder (const juce::String& name)
    {
        const auto folder = temporary.child (name);
        folder.createDirectory();
        return folder;
    }

    // Has to stay the first member: the two folders below are initialised from it, and members are
    // initialised in order of declaration.
    TemporaryFolder temporary;
    juce::File executableFolder = temporary.child ("app/bin");
    juce::File resources = temporary.child ("app/Resources");
};
} // namespace

TEST_F (LibraryFolders, FallsBackToTheProgramFoldersSampleLibraryEvenWhenMissing)
{
    // Neither candidate folder exists yet, so a returned folder is no proof that there is a
    // library on disk.
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), executableFolder.getChildFile ("SampleLibrary"));

    resources.getChildFile ("SampleLibrary").createDirectory();
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), resources.getChildFile ("SampleLibrary"));
}

TEST_F (LibraryFolders, ResourcesPathFileWinsWhenItNamesAnExistingFolder)
{
    const auto viaResources = makeFolder ("via resources");
    const auto viaProgram = makeFolder ("via program");
    resources.getChildFile ("SampleLibrary").createDirectory();

    writePathFile (resources, viaResources.getFullPathName());
    writePathFile (executableFolder, viaProgram.getFullPathName());
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), viaResources);

    // A path file that names a missing folder does not end the search; the program folder's own
    // path file is tried next.
    writePathFile (resources, temporary.child ("missing").getFullPathName());
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), viaProgram);

    // With both path files useless, the existing library folder under Resources is next in line.
    writePathFile (executableFolder, temporary.child ("also missing").getFullPathName());
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), resources.getChildFile ("SampleLibrary"));
}

TEST_F (LibraryFolders, PathFileContentsAreTrimmedAndMayBeUtf16)
{
    const auto library = makeFolder ("my library");

    // Blanks, a tab and line ends surround the path; left in, they would make it name a different
    // folder.
    writePathFile (executableFolder, "  \t" + library.getFullPathName() + " \r\n\n");
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), library);

    const auto pathFile = executableFolder.getChildFile ("SampleLibraryPath.txt");
    // The two true arguments make JUCE write UTF-16 with a byte order mark, so the reader has to
    // detect the encoding instead of assuming UTF-8.
    pathFile.replaceWithText (library.getFullPathName() + "\n", true, true, nullptr);
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), library);
}

TEST_F (LibraryFolders, PathFilesThatNameNothingUsableAreSkipped)
{
    const auto aFile = temporary.child ("not a folder.txt");
    aFile.replaceWithText ("x");

    // A path to an existing ordinary file counts for as little as a path to nothing, because the
    // target must be a folder.
    const std::vector<juce::String> useless { "", "   \n", aFile.getFullPathName(), temporary.child ("gone").getFullPathName() };

    for (const auto& contents : useless)
    {
        writePathFile (executableFolder, contents);
        EXPECT_EQ (findSampleLibraryFolder (executableFolder), executableFolder.getChildFile ("SampleLibrary")) << contents;
    }

    // A folder that is named like the path file is not read as one.
    executableFolder.getChildFile ("SampleLibraryPath.txt").deleteFile();
    resources.getChildFile ("SampleLibraryPath.txt").createDirectory();
    EXPECT_EQ (findSampleLibraryFolder (executableFolder), executableFolder.getChildFile ("SampleLibrary"));
}

TEST (SampleFileNames, PrefixesFollowTheArticulationOrder)
{
    // Articulations 6 and 8 lie inside the range but have no prefix, and give the same null as -1
    // and 9 outside it.
    const std::vector<std::pair<int, const char*>> prefixes {
        { 0, "sustain" }, { 1, "palm_mute" }, { 2, "dead_note" }, { 3, "natural_harmonic" }, { 4, "pinch_harmonic" }, { 5, "slide_up" },
        { 6, nullptr },   { 7, "vibrato" },   { 8, nullptr },     { -1, nullptr },           { 9, nullptr },
    };

    for (const auto& [articulation, expected] : prefixes)
    {
        const auto* prefix = sampleFilePrefix (articulation);
        if (expected == nullptr)
            EXPECT_EQ (prefix, nullptr) << articulation;
        else
            EXPECT_STREQ (prefix, expected) << articulation;
    }

    // The numbers are written without padding, in the order note, layer, round robin.
    EXPECT_EQ (sampleFileName ("sustain", 40, 2, 1), "sustain_n40_v2_rr1.wav");
    EXPECT_EQ (sampleFileName ("palm_mute", 127, 0, 3), "palm_mute_n127_v0_rr3.wav");
}

namespace
{
class NearestMatch : public LibraryFolders
{
protected:
    // The base constructor has already run; with no path file and no library under Resources, this
    // folder is where the search ends up.
    NearestMatch() { library.createDirectory(); }

    juce::File recording (int note, int layer, int roundRobin) const { return library.getChildFile (sampleFileName ("sustain", note, layer, roundRobin)); }

    // The text is no valid WAV data, which is enough because the lookup goes by name and does not
    // open the file.
    void record (int note, int layer, int roundRobin) const { recording (note, layer, roundRobin).replaceWithText ("not read by the lookup"); }

    juce::File find (int note, int layer, int roundRobin, int articulation = 0) const
    {
        return findSampleFile (note, layer, roundRobin, articulation, executableFolder);
    }

    juce::File library = executableFolder.getChildFile ("SampleLibrary");
};
} // namespace

// Every layer and round robin of note 40 is recorded; removing the file found
// each time walks the whole search order for a request of layer 2, round robin 1.
TEST_F (NearestMatch, SearchesByDistanceThenLowerLayerThenLowerRoundRobin)
{
    for (int layer = 0; layer < 4; ++layer)
        for (int roundRobin = 0; roundRobin < 4; ++roundRobin)
            record (40, layer, roundRobin);

    // Distance is the layer difference plus the round robin difference: for the request 2, 1, the
    // file v0_rr2 is 2 + 1 = 3 away and v0_rr3 is 2 + 2 = 4 away.
    const std::vector<std::pair<int, int>> expectedOrder {
        { 2, 1 },                                                   // the exact name
        { 1, 1 }, { 2, 0 }, { 2, 2 }, { 3, 1 },                     // distance 1
        { 0, 1 }, { 1, 0 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 3, 2 }, // distance 2
        { 0, 0 }, { 0, 2 }, { 1, 3 }, { 3, 3 },                     // distance 3
    };

    for (const auto& [layer, roundRobin] : expectedOrder)
    {
        // An assertion that stops the test is needed here, since every later step depends on the
        // right file having been deleted.
        const auto found = find (40, 2, 1);
        ASSERT_EQ (found, recording (40, layer, roundRobin)) << "expected v" << layer << "_rr" << roundRobin;
        found.deleteFile();
    }

    // Only v0_rr3 is left, at distance 4.
    EXPECT_EQ (find (40, 2, 1), juce::File {});
}

TEST_F (NearestMatch, NeverSubstitutesAnotherNoteOrGoesBeyondDistanceThree)
{
    record (40, 0, 0);

    // Three layers apart and the same round robin makes 3, the largest distance accepted; the next
    // request adds one round robin step and makes 4.
    EXPECT_EQ (find (40, 3, 0), recording (40, 0, 0));
    EXPECT_EQ (find (40, 3, 1), juce::File {});
    // Layer and round robin match exactly, yet a note one semitone away is no substitute.
    EXPECT_EQ (find (41, 0, 0), juce::File {});
}

TEST_F (NearestMatch, ArticulationsWithoutPrefixNeverFindAFile)
{
    record (40, 0, 0);
    // These files carry plausible names for 6 and 8, so the misses below come from the absent
    // prefix and not from absent files.
    library.getChildFile ("slide_down_n40_v0_rr0.wav").replaceWithText ("x");
    library.getChildFile ("legato_slide_n40_v0_rr0.wav").replaceWithText ("x");

    EXPECT_EQ (find (40, 0, 0, 6), juce::File {});
    EXPECT_EQ (find (40, 0, 0, 8), juce::File {});
    EXPECT_EQ (find (40, 0, 0, 0), recording (40, 0, 0));
}

TEST_F (NearestMatch, FollowsThePathFileAndIgnoresFolders)
{
    const auto elsewhere = makeFolder ("elsewhere");
    // A folder holds the exact name requested, so the search must pass over it and go on to round
    // robin 1 at distance 1.
    elsewhere.getChildFile ("vibrato_n52_v1_rr0.wav").createDirectory();
    elsewhere.getChildFile ("vibrato_n52_v1_rr1.wav").replaceWithText ("x");
    writePathFile (executableFolder, elsewhere.getFullPathName());

    EXPECT_EQ (find (52, 1, 0, 7), elsewhere.getChildFile ("vibrato_n52_v1_rr1.wav"));
}
} // namespace dunmere
