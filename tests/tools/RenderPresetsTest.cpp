// dunmere-render's --list-presets and --preset, run as a program with a data
// folder of the test's own.
#include "processor/FactoryPresets.h"
#include "processor/PresetManager.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace dunmere
{
namespace
{
constexpr int badInputExitCode = 2;
// Counts from the end of the output: it is how long the program may still take to exit after that.
constexpr int runTimeLimitMs = 60000;

struct Run
{
    // Keeps -1 if the program could not be started or had to be killed, so neither passes for a
    // real status.
    int exitCode = -1;
    juce::String output; // standard output and error together
};

Run render (const juce::StringArray& args)
{
    juce::StringArray command { DUNMERE_RENDER_TOOL };
    command.addArray (args);
    juce::ChildProcess child;
    Run run;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Comes before the wait on purpose: a program with much to print would block on a full pipe if
    // nobody read it until it had finished.
    run.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (runTimeLimitMs))
        run.exitCode = (int)child.getExitCode();
    else
        child.kill();
    return run;
}

// Gives each test a folder with a unique name and points XDG_DATA_HOME into it. Child processes
// inherit the variable, so a preset saved here through PresetManager is found by the tool started
// from the same test.
class RenderPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        setenv ("XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

        // One quarter note with no tempo event, so the default 120 bpm applies and the part lasts
        // 0.5 s; with a zero tail the renders stay short.
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 0);
        notes.addEvent (juce::MidiMessage::noteOff (1, 52), 480);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (notes);
        juce::MemoryOutputStream out;
        file.writeTo (out);
        midi.replaceWithData (out.getData(), out.getDataSize());
    }

    void TearDown() override
    {
        unsetenv ("XDG_DATA_HOME");
        folder.deleteRecursively();
    }

    // The raw values of the state a render saved, by ID.
    std::map<juce::String, double> savedValues (const juce::StringArray& extraArguments)
    {
        juce::StringArray args { midi.getFullPathName(), wav.getFullPathName(), "--tail", "0", "--save-state", saved.getFullPathName() };
        args.addArray (extraArguments);
        const auto run = render (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;

        std::map<juce::String, double> values;
        juce::MemoryBlock state;
        // A state that cannot be loaded or parsed leaves the map empty, and looking up an absent
        // ID with [] yields 0.0. An expected zero therefore says little unless other values are
        // checked beside it.
        if (saved.loadFileAsData (state))
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize()))
                for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                    values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
        return values;
    }

    // Declared first because the paths on the next line are built from it as the members are
    // initialised in order.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmere-render-presets-" + juce::Uuid().toString());
    juce::File midi = folder.getChildFile ("part.mid"), wav = folder.getChildFile ("out.wav"), saved = folder.getChildFile ("saved.state");
};
} // namespace

TEST_F (RenderPresets, ListsTheFactoryPresetsThenTheUsersOneALine)
{
    ProcessorHarness h;
    const PresetManager manager (PresetManager::defaultFolder());
    ASSERT_TRUE (manager.save (PresetCodec::fromState (h.processor->parameters.copyState(), "Mine", "Lead", "my own"), false).wasOk());
    // An unreadable file beside the good preset: it must cost a message, not the listing or the
    // exit status.
    ASSERT_TRUE (manager.fileFor ("Broken").replaceWithText ("not a state"));

    const auto run = render ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The listing on standard output, the left-out file in a message on standard error.
    juce::StringArray lines, messages;
    // Sorting by the program-name prefix separates the two streams again, however their lines were
    // interleaved.
    for (const auto& line : juce::StringArray::fromLines (run.output.trimEnd()))
        (line.startsWith ("dunmere-render: ") ? messages : lines).add (line);

    const auto& factory = factoryPresets();
    // The one extra line is "Mine"; the broken file does not count.
    ASSERT_EQ (lines.size(), (int)factory.size() + 1) << run.output;
    for (size_t i = 0; i < factory.size(); ++i)
        EXPECT_EQ (lines[(int)i], juce::String (factory[i].name) + "\t" + factory[i].category + "\t" + factory[i].description);
    EXPECT_EQ (lines[lines.size() - 1], "Mine\tLead\tmy own");
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("Broken.dunmerepreset: its first four bytes are not the magic number")) << run.output;
}

TEST_F (RenderPresets, APresetLoadsAfterTheStateAndBeforeEachSet)
{
    // The state sets the controller set-up and a capo; the preset keeps the
    // one and puts the capo back; --set still wins.
    const auto state = folder.getChildFile ("start.state");
    // The returned values are not used; the run is there for the state file it saves.
    auto values = savedValues ({ "--set", "midi_mode=1", "--set", "capo=3" });
    // Moved away so that the next render reads it as input while saving its own result under the
    // old name.
    ASSERT_TRUE (saved.moveFileTo (state));

    values = savedValues ({ "--state", state.getFullPathName(), "--preset", "jazz box", "--set", "neck_volume=5" });
    // midi_mode comes from the state and neck_volume from --set; pickup and neck_tone are named in
    // no --set.
    EXPECT_EQ (values["midi_mode"], 1.0);
    EXPECT_EQ (values["capo"], 0.0);
    EXPECT_EQ (values["pickup"], 2.0);
    EXPECT_NEAR (values["neck_tone"], 2.5, 1.0e-4);
    EXPECT_NEAR (values["neck_volume"], 5.0, 1.0e-4);

    // A user preset by name, and a preset file by its path.
    ProcessorHarness h;
    // Set before copyState, so the preset saved below carries the changed tuning.
    h.setRaw ("tuning", 5.0f);
    const PresetManager manager (PresetManager::defaultFolder());
    ASSERT_TRUE (manager.save (PresetCodec::fromState (h.processor->parameters.copyState(), "Open D Mine", "Slide/Open tunings", ""), false).wasOk());
    EXPECT_EQ (savedValues ({ "--preset", "Open D Mine" })["tuning"], 5.0);

    const auto elsewhere = folder.getChildFile ("elsewhere.dunmerepreset");
    ASSERT_TRUE (manager.fileFor ("Open D Mine").copyFileTo (elsewhere));
    // With the preset gone from the user's folder, the last render can find it only through the
    // path.
    ASSERT_TRUE (manager.remove ("Open D Mine").wasOk());
    EXPECT_EQ (savedValues ({ "--preset", elsewhere.getFullPathName() })["tuning"], 5.0);
}

TEST_F (RenderPresets, AnUnknownNameOrABadFileIsStatus2WithTheReason)
{
    const auto bad = folder.getChildFile ("bad.dunmerepreset");
    // Readable as XML text, but without the binary header a preset file starts with.
    ASSERT_TRUE (bad.replaceWithText ("<DunmereState/>"));

    // The wording differs by how the preset was given: an unknown name is reported as a name, a
    // path as a file.
    const struct
    {
        juce::String preset;
        juce::String reason;
    } cases[] {
        { "No Such Sound", "there is no preset named 'No Such Sound'" },
        { bad.getFullPathName(), bad.getFullPathName() + ": its first four bytes are not the magic number" },
        { folder.getChildFile ("missing.dunmerepreset").getFullPathName(), "there is no such file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto run = render ({ midi.getFullPathName(), wav.getFullPathName(), "--preset", c.preset });
        EXPECT_EQ (run.exitCode, badInputExitCode);
        EXPECT_TRUE (run.output.contains (c.reason)) << run.output;
        // The three cases share one output path, so a file written by any of them shows here.
        EXPECT_FALSE (wav.exists());
    }
}
} // namespace dunmere
