#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
constexpr int ticksPerQuarter = 960;

// A two-track file: tempo 120 for the first beat, then 60; a note on beat 1
// and its note-off on beat 3 (0.5 s + 2 s = 2.5 s).
juce::MemoryBlock twoTrackMidiFile (int extraNote = -1)
{
    juce::MidiMessageSequence tempo, notes;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), ticksPerQuarter);
    notes.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), ticksPerQuarter);
    notes.addEvent (juce::MidiMessage::noteOff (1, 52), 3 * ticksPerQuarter);
    if (extraNote >= 0)
        notes.addEvent (juce::MidiMessage::noteOn (1, extraNote, (juce::uint8)100), 10);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (tempo);
    file.addTrack (notes);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool (const juce::StringArray& args)
{
    juce::StringArray command;
    command.add (DUNMERE_RENDER_TOOL);
    command.addArray (args);
    juce::ChildProcess child;
    ToolRun run;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    run.exitCode = (int)child.getExitCode();
    return run;
}

struct WavInfo
{
    double rate = 0;
    int channels = 0, bits = 0;
    juce::int64 frames = 0;
    bool floatingPoint = false;
    float peak = 0;
};

std::optional<WavInfo> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    WavInfo info { reader->sampleRate, (int)reader->numChannels, (int)reader->bitsPerSample, reader->lengthInSamples, reader->usesFloatingPointData };
    juce::AudioBuffer<float> samples ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&samples, 0, (int)reader->lengthInSamples, 0, true, true);
    for (int c = 0; c < samples.getNumChannels(); ++c)
        info.peak = std::max (info.peak, samples.getMagnitude (c, 0, samples.getNumSamples()));
    return info;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("dunmere-render-test");
        folder.createDirectory();
        midi = folder.getChildFile ("part.mid");
        const auto bytes = twoTrackMidiFile();
        midi.replaceWithData (bytes.getData(), bytes.getSize());
        wav = folder.getChildFile ("out.wav");
    }

    void TearDown() override { folder.deleteRecursively(); }

    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFiles); }

    juce::File folder, midi, wav;
};
} // namespace

TEST (MidiPart, MergesTracksAndPlacesEventsThroughTheTempoMap)
{
    const auto bytes = twoTrackMidiFile();
    MidiPart part;
    juce::String error;
    ASSERT_TRUE (readMidiPart (bytes.getData(), bytes.getSize(), 44100.0, part, error));
    ASSERT_EQ (part.events.size(), 2u);
    EXPECT_EQ (part.events[0].sample, 22050);  // beat 1 at 120 bpm: 0.5 s
    EXPECT_EQ (part.events[1].sample, 110250); // two beats at 60 bpm later: 2.5 s
    EXPECT_DOUBLE_EQ (part.lengthSeconds, 2.5);
}

TEST (MidiPart, RoundsEventTimesToTheNearestSample)
{
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), 1); // 1 tick at 120 bpm, 960 tpq
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (notes);
    juce::MemoryOutputStream out;
    file.writeTo (out);

    const struct
    {
        double rate;
        juce::int64 sample;
    } cases[] { { 48000.0, 25 }, { 44100.0, 23 }, { 8000.0, 4 } }; // 0.5/960 s = 520.83 us
    for (const auto& c : cases)
    {
        MidiPart part;
        juce::String error;
        ASSERT_TRUE (readMidiPart (out.getData(), out.getDataSize(), c.rate, part, error));
        EXPECT_EQ (part.events.at (0).sample, c.sample) << c.rate;
    }
}

TEST (MidiPart, RejectsBytesThatAreNotAMidiFile)
{
    const char garbage[] = "MThd but not really a midi file";
    MidiPart part;
    juce::String error;
    EXPECT_FALSE (readMidiPart (garbage, sizeof (garbage), 48000.0, part, error));
    EXPECT_FALSE (error.isEmpty());
}

TEST_F (RenderTool, WritesAWavOfTheFileLengthPlusTail)
{
    const struct
    {
        juce::StringArray extra;
        double rate;
        int channels, bits;
        bool floatingPoint;
        juce::int64 frames;
    } cases[] {
        { {}, 48000.0, 2, 32, true, 216000 }, // 2.5 s + 2 s default tail
        { { "--rate", "44100", "--channels", "1", "--bits", "16", "--tail", "0.5" }, 44100.0, 1, 16, false, 132300 },
        { { "--bits", "24", "--block", "1000", "--tail", "0" }, 48000.0, 2, 24, false, 120000 },
    };

    for (const auto& c : cases)
    {
        juce::StringArray args { midi.getFullPathName(), wav.getFullPathName() };
        args.addArray (c.extra);
        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("frames written: " + juce::String (c.frames))) << run.output;
        EXPECT_TRUE (run.output.contains ("channel 0: peak")) << run.output;

        const auto info = readWav (wav);
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->rate, c.rate);
        EXPECT_EQ (info->channels, c.channels);
        EXPECT_EQ (info->bits, c.bits);
        EXPECT_EQ (info->floatingPoint, c.floatingPoint);
        EXPECT_EQ (info->frames, c.frames);
        EXPECT_EQ (filesInFolder(), 2) << "no temporary file left behind";
    }
}

TEST_F (RenderTool, BadInputIsRejectedWithStatus2AndNoFile)
{
    const auto notMidi = folder.getChildFile ("notes.txt");
    notMidi.replaceWithText ("not a midi file");
    const auto midiPath = midi.getFullPathName(), wavPath = wav.getFullPathName();

    const struct
    {
        juce::StringArray args;
        const char* messagePart;
    } cases[] {
        { { folder.getChildFile ("missing.mid").getFullPathName(), wavPath }, "cannot read" },
        { { notMidi.getFullPathName(), wavPath }, "not a Standard MIDI File" },
        { { midiPath, wavPath, "--set", "volume=3" }, "valid IDs: pickup, articulation, bridge_volume" },
        { { midiPath, wavPath, "--set", "bridge_tone=11" }, "0 to 10" },
        { { midiPath, wavPath, "--set", "output=loud" }, "-24 to 6" },
        { { midiPath, wavPath, "--set", "pickup" }, "ID=VALUE" },
        { { midiPath, wavPath, "--rate", "0" }, "--rate" },
        { { midiPath, wavPath, "--rate", "44.1k" }, "--rate" },
        { { midiPath, wavPath, "--block", "-4" }, "--block" },
        { { midiPath, wavPath, "--block", "0" }, "--block" },
        { { midiPath, wavPath, "--channels", "6" }, "--channels" },
        { { midiPath, wavPath, "--bits", "8" }, "--bits" },
        { { midiPath, wavPath, "--tail", "nan" }, "--tail" },
        { { midiPath, wavPath, "--state", folder.getChildFile ("none.state").getFullPathName() }, "cannot read state" },
        { { midiPath, wavPath, "--state", notMidi.getFullPathName() }, "not a saved instrument state" },
        { { midiPath, wavPath, "--frobnicate", "1" }, "unknown option" },
        { { midiPath }, "usage" },
        { { midiPath, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, "does not exist" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.messagePart)) << c.args.joinIntoString (" ") << " -> " << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (wav.exists()) << c.args.joinIntoString (" ");
        EXPECT_EQ (filesInFolder(), 2) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderTool, AFailedRenderLeavesAnExistingOutputUntouched)
{
    wav.replaceWithText ("previous render");
    const auto run = runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--bits", "12" });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (wav.loadFileAsString(), "previous render");
}

TEST_F (RenderTool, StateSettingsAndKeyswitchWriteBackReachTheSavedState)
{
    const auto withKeyswitch = twoTrackMidiFile (14); // Neck pickup keyswitch
    midi.replaceWithData (withKeyswitch.getData(), withKeyswitch.getSize());
    const auto firstState = folder.getChildFile ("first.state"), secondState = folder.getChildFile ("second.state");

    auto run = runTool (
        { midi.getFullPathName(), wav.getFullPathName(), "--set", "bridge_tone=4.5", "--set", "auto_sustain=1", "--save-state", firstState.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    run = runTool ({ midi.getFullPathName(),
                     wav.getFullPathName(),
                     "--state",
                     firstState.getFullPathName(),
                     "--set",
                     "output=-6",
                     "--save-state",
                     secondState.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (secondState.loadFileAsData (state));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    ASSERT_NE (xml, nullptr);
    std::map<juce::String, double> values;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    EXPECT_NEAR (values["bridge_tone"], 4.5, 1e-6);
    EXPECT_EQ (values["auto_sustain"], 1.0);
    EXPECT_NEAR (values["output"], -6.0, 1e-6);
    EXPECT_EQ (values["pickup"], 2.0);
}

TEST_F (RenderTool, RenderingTwiceGivesIdenticalFiles)
{
    const auto second = folder.getChildFile ("again.wav");
    ASSERT_EQ (runTool ({ midi.getFullPathName(), wav.getFullPathName() }).exitCode, 0);
    ASSERT_EQ (runTool ({ midi.getFullPathName(), second.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (wav.hasIdenticalContentTo (second));
}
