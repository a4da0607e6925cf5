/*
 * Checks the offline renderer from two sides: readMidiPart is called directly to see where MIDI
 * events land, and the command-line tool runs as a child process to test its exit status,
 * messages, WAV files, saved states and tablature. Helpers build MIDI files in memory, run the
 * tool under a deadline and read the audio back. The fixture gives each test a folder of its own
 * with one MIDI file in it, so counting files shows what a run left behind. Several tests compare
 * renders sample for sample, which holds only while a render depends on nothing but its input and
 * options.
 */
#include "OfflineRender.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/StateCodec.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace dunmere
{
namespace
{
// At 120 bpm one of these ticks lasts 500 / 960 = 0.52 ms, fine enough for the rounding test to
// fall between samples.
constexpr int ticksPerQuarter = 960;

// A two-track file: tempo 120 for the first beat, then 60; a note on beat 1
// and its note-off on beat 3 (0.5 s + 2 s = 2.5 s).
juce::MemoryBlock twoTrackMidiFile (int extraNote = -1)
{
    // The tempo track and the note track are kept apart, so a reader has to apply the tempo
    // changes of one track to the events of another.
    juce::MidiMessageSequence tempo, notes;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    // Falls on the same tick as the note-on. The note-on's time is still counted wholly at the old
    // tempo, and only the two beats after it take a second each.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), ticksPerQuarter);
    notes.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), ticksPerQuarter);
    notes.addEvent (juce::MidiMessage::noteOff (1, 52), 3 * ticksPerQuarter);
    // Tick 10 is about 5 ms into the file, ahead of the note on beat 1, so a keyswitch given here
    // has arrived before that note. The sequence sorts by time, so adding it last does no harm.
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

// A Standard MIDI File written byte by byte, so that the order of the events
// within a tick is exactly the one given: each track is a list of (delta
// ticks, message bytes), at 480 ticks per quarter note and the default 120 bpm.
using TrackEvents = std::vector<std::pair<int, std::vector<juce::uint8>>>;
constexpr int rawTicksPerQuarter = 480;

// Writes the header fields in the order the format fixes: format, number of tracks, ticks per
// quarter note.
juce::MemoryBlock rawMidiFile (const std::vector<TrackEvents>& tracks)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    // Format 1: the tracks play at the same time, which the case with two tracks at one tick
    // relies on.
    out.writeShortBigEndian (1);
    out.writeShortBigEndian ((short)tracks.size());
    out.writeShortBigEndian (rawTicksPerQuarter);
    for (const auto& track : tracks)
    {
        // The track is built in a stream of its own because its length has to be written ahead of
        // its data.
        juce::MemoryOutputStream body;
        for (const auto& [delta, bytes] : track)
        {
            body.writeByte ((char)delta); // every delta here is below 128: one byte
            body.write (bytes.data(), bytes.size());
        }
        // The length is given explicitly since the text starts with a zero byte, the delta time,
        // and would count as empty if taken as a C string.
        body.write ("\x00\xff\x2f\x00", 4); // end of track
        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int)body.getDataSize());
        out << body.getMemoryBlock();
    }
    return out.getMemoryBlock();
}

// Status 0x90 is a note-on for channel 1, and the status byte is always written out; cases that
// want running status list their bytes by hand.
std::vector<juce::uint8> noteOnBytes (int key, int velocity = 100) { return { 0x90, (juce::uint8)key, (juce::uint8)velocity }; }
std::vector<juce::uint8> noteOffBytes (int key) { return { 0x80, (juce::uint8)key, 64 }; }

struct ToolRun
{
    // Left at -1 when the tool did not start or was killed at the time limit, so neither can be
    // mistaken for success or a refusal.
    int exitCode = -1;
    juce::String output;
};

constexpr double runTimeLimitMs = 60000.0;

// Collects both output streams in two stages: up to the moment the process is seen to have ended,
// then whatever is still in the pipe. The exit code is fetched last, and only for a run that ended
// by itself.
ToolRun runTool (const juce::StringArray& args)
{
    juce::StringArray command;
    command.add (DUNMERE_RENDER_TOOL);
    command.addArray (args);
    juce::ChildProcess child;
    ToolRun run;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Read as the output comes, so that a run that hangs is ended and fails.
    // (The framework's child process reads the exit status once only: asking
    // whether it still runs after it has ended turns the status into 0.)
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + runTimeLimitMs;
    juce::MemoryOutputStream output;
    char chunk[4096];
    bool ended = false;
    while (!ended && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const auto got = child.readProcessOutput (chunk, sizeof (chunk));
        if (got > 0)
            output.write (chunk, (size_t)got);
        else if (!child.isRunning())
            ended = true;
        else
            juce::Thread::sleep (5);
    }
    // Text written between the last empty read and the end of the process is still waiting here;
    // without this loop the closing lines could be lost, and they are often what a test looks for.
    // After a timeout the loop is skipped, as the process is still running.
    while (ended)
    {
        const auto got = child.readProcessOutput (chunk, sizeof (chunk));
        if (got <= 0)
            break;
        output.write (chunk, (size_t)got);
    }
    run.output = output.toString();
    if (!ended)
    {
        child.kill();
        // The note goes into the output because tests print that on failure, which tells a hang
        // from a wrong status.
        run.output << "\n(ended after " << (int)(runTimeLimitMs / 1000.0) << " s)";
        return run;
    }
    run.exitCode = (int)child.getExitCode();
    return run;
}

// readWav fills the first five fields by position, so their order here has to match its
// initialiser; peak is left for the loop over the channels.
struct WavInfo
{
    double rate = 0;
    int channels = 0, bits = 0;
    juce::int64 frames = 0;
    bool floatingPoint = false;
    // Largest magnitude over all channels as a linear value, where 1 is full scale; a
    // floating-point file may exceed it.
    float peak = 0;
};

// Gives nullopt when no reader can be made for the file. The input stream passes to the format,
// which deletes it on failure, and to the reader otherwise.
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

// Sets up one folder per test, holding part.mid from the start; wav names the output but is not
// created here, so its existence afterwards is the tool's doing.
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

    // Counts regular files directly in the folder. Subfolders and what lies in them stay out,
    // which lets a test keep a named pipe in one without disturbing the count.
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
    // The file also holds two tempo events; a count of two shows that they shape the times but do
    // not appear in the part.
    ASSERT_EQ (part.events.size(), 2u);
    EXPECT_EQ (part.events[0].sample, 22050);  // beat 1 at 120 bpm: 0.5 s
    EXPECT_EQ (part.events[1].sample, 110250); // two beats at 60 bpm later: 2.5 s
    EXPECT_DOUBLE_EQ (part.lengthSeconds, 2.5);
}

// The part holds the file's events and nothing else, in the file's order
// within a tick, the tracks of one tick in track order: what a sequencer
// sends and a live instrument receives. No note-off is invented before a
// repeated note-on, and a note-off written after a note-on of the same key
// and tick stays after it.
TEST (MidiPart, HoldsExactlyTheFilesEventsInFileOrder)
{
    // Ticks to samples at 120 bpm and 48 kHz, for example 120 / 480 * 0.5 s = 0.125 s, sample
    // 6000. The rate has to be the one passed to readMidiPart below.
    const auto at = [] (int ticks) { return (juce::int64)std::lround (ticks * 0.5 / rawTicksPerQuarter * 48000.0); };
    // In the running status case the later events are written without a status byte, and the part
    // must give it back as 0x90. A note-on with velocity zero stays a note-on in the bytes and is
    // not rewritten as a note-off.
    const struct
    {
        const char* name;
        std::vector<TrackEvents> tracks;
        std::vector<std::pair<juce::int64, std::vector<juce::uint8>>> expected;
    } cases[] {
        { "a key struck twice without release",
          { { { 0, noteOnBytes (60) }, { 120, noteOnBytes (60, 90) } } },
          { { 0, noteOnBytes (60) }, { at (120), noteOnBytes (60, 90) } } },
        { "note-on before a note-off of the same key at one tick",
          { { { 0, noteOnBytes (62) }, { 60, noteOnBytes (62, 70) }, { 0, noteOffBytes (62) } } },
          { { 0, noteOnBytes (62) }, { at (60), noteOnBytes (62, 70) }, { at (60), noteOffBytes (62) } } },
        { "note-off before a note-on of the same key at one tick",
          { { { 0, noteOnBytes (62) }, { 60, noteOffBytes (62) }, { 0, noteOnBytes (62, 70) } } },
          { { 0, noteOnBytes (62) }, { at (60), noteOffBytes (62) }, { at (60), noteOnBytes (62, 70) } } },
        { "running status and a velocity-zero note-on",
          { { { 0, noteOnBytes (64) }, { 10, { 64, 0 } }, { 0, { 64, 80 } } } },
          { { 0, noteOnBytes (64) }, { at (10), { 0x90, 64, 0 } }, { at (10), { 0x90, 64, 80 } } } },
        { "two tracks at one tick: track order",
          { { { 30, noteOnBytes (50) }, { 0, noteOffBytes (52) } }, { { 30, noteOnBytes (52) }, { 0, noteOffBytes (50) } } },
          { { at (30), noteOnBytes (50) }, { at (30), noteOffBytes (52) }, { at (30), noteOnBytes (52) }, { at (30), noteOffBytes (50) } } },
    };

    for (const auto& c : cases)
    {
        const auto bytes = rawMidiFile (c.tracks);
        MidiPart part;
        juce::String error;
        ASSERT_TRUE (readMidiPart (bytes.getData(), bytes.getSize(), 48000.0, part, error)) << c.name << ": " << error;
        ASSERT_EQ (part.events.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < part.events.size(); ++i)
        {
            const auto& event = part.events[i].message;
            EXPECT_EQ (part.events[i].sample, c.expected[i].first) << c.name << ", event " << i;
            // Raw bytes are compared because the message class reports a note-on with velocity
            // zero as a note-off, which would hide a rewritten event.
            EXPECT_EQ (std::vector<juce::uint8> (event.getRawData(), event.getRawData() + event.getRawDataSize()), c.expected[i].second)
                << c.name << ", event " << i;
        }
    }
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
        // At 44100 Hz the exact place is 22.97, so cutting off the fraction would give 22; at 8000
        // Hz it is 4.17 and rounds down to 4.
        juce::int64 sample;
    } cases[] { { 48000.0, 25 }, { 44100.0, 23 }, { 8000.0, 4 } }; // 0.5/960 s = 520.83 us
    for (const auto& c : cases)
    {
        MidiPart part;
        juce::String error;
        ASSERT_TRUE (readMidiPart (out.getData(), out.getDataSize(), c.rate, part, error));
        // at() throws on an empty part, so a lost event fails the test instead of reading past the
        // end.
        EXPECT_EQ (part.events.at (0).sample, c.sample) << c.rate;
    }
}

TEST (MidiPart, RejectsBytesThatAreNotAMidiFile)
{
    // Starts with the four bytes of a real header, so looking at those alone is not enough to
    // refuse it.
    const char garbage[] = "MThd but not really a midi file";
    MidiPart part;
    juce::String error;
    EXPECT_FALSE (readMidiPart (garbage, sizeof (garbage), 48000.0, part, error));
    // The caller needs a reason to print, so a bare false would not do.
    EXPECT_FALSE (error.isEmpty());
}

TEST_F (RenderTool, WritesAWavOfTheFileLengthPlusTail)
{
    // Frames are (2.5 s + tail) times the rate: 3.0 * 44100 = 132300 in the second case, and 2.5 *
    // 48000 = 120000 with no tail in the third.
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
        // The two are part.mid and out.wav; later cases write over the same output, so the count
        // does not grow.
        EXPECT_EQ (filesInFolder(), 2) << "no temporary file left behind";
    }
}

TEST_F (RenderTool, BadInputIsRejectedWithStatus2AndNoFile)
{
    const auto notMidi = folder.getChildFile ("notes.txt");
    notMidi.replaceWithText ("not a midi file");
    const auto midiPath = midi.getFullPathName(), wavPath = wav.getFullPathName();
    // Opening a pipe for reading waits for a writer, so a tool that opened its input before
    // looking at the file type would hang until the time limit. The subfolder keeps the pipe out
    // of the file count.
    const auto pipe = folder.getChildFile ("special/pipe"); // no one ever writes to it
    ASSERT_TRUE (pipe.getParentDirectory().createDirectory());
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // The refusals cover unreadable inputs, settings out of range or malformed, bad option values,
    // special files and wrong usage. /dev/zero stands for an input that never ends.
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
        { { midiPath, wavPath, "--set", "capo=13" }, "0 to 12 (0 None, 1 Fret 1" },
        { { midiPath, wavPath, "--set", "strum_time=4.5" }, "5 to 80" },
        { { midiPath, "--list-parameters" }, "usage" },
        { { midiPath, wavPath, "--rate", "0" }, "--rate" },
        { { midiPath, wavPath, "--rate", "44.1k" }, "--rate" },
        { { midiPath, wavPath, "--block", "-4" }, "--block" },
        { { midiPath, wavPath, "--block", "0" }, "--block" },
        { { midiPath, wavPath, "--channels", "6" }, "--channels" },
        { { midiPath, wavPath, "--bits", "8" }, "--bits" },
        { { midiPath, wavPath, "--tail", "nan" }, "--tail" },
        { { midiPath, wavPath, "--state", folder.getChildFile ("none.state").getFullPathName() }, "cannot read state" },
        { { midiPath, wavPath, "--state", notMidi.getFullPathName() }, "not a saved instrument state" },
        { { midiPath, wavPath, "--state", "/dev/zero" }, "not a regular file" },
        { { midiPath, wavPath, "--state", pipe.getFullPathName() }, "not a regular file" },
        { { "/dev/zero", wavPath }, "not a regular file" },
        { { pipe.getFullPathName(), wavPath }, "not a regular file" },
        { { midiPath, wavPath, "--frobnicate", "1" }, "unknown option" },
        { { midiPath }, "usage" },
        { { midiPath, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, "does not exist" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.messagePart)) << c.args.joinIntoString (" ") << " -> " << run.output;
        // After trimming, a line break left in the output would mean that the refusal took more
        // than one line.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (wav.exists()) << c.args.joinIntoString (" ");
        // The two files are part.mid and notes.txt, so a partial or temporary output would raise
        // the count.
        EXPECT_EQ (filesInFolder(), 2) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderTool, AFailedRenderLeavesAnExistingOutputUntouched)
{
    wav.replaceWithText ("previous render");
    // The bit depth is refused, and the old text must survive: an output opened for writing before
    // the options were checked would already be empty.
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

    // The second run names only the output trim. The tone of 4.5 and the sustain setting can reach
    // its saved state only by way of the first state file.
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
    // No --set names the pickup; its value was written back by the extra note in the MIDI file,
    // played during the render.
    EXPECT_EQ (values["pickup"], 2.0);
}

// A key struck twice without release sounds on two strings in a host; the
// render must be the same, sample for sample, as the instrument fed the
// file's events block by block the way a host feeds it.
TEST_F (RenderTool, ARepeatedKeyRingsOnTwoStringsAsInAHost)
{
    // With no note-off in the file the last event is the second strike at 0.125 s, so a one-second
    // tail gives 1.125 s, or 54000 frames.
    const auto bytes = rawMidiFile ({ { { 0, noteOnBytes (64) }, { 120, noteOnBytes (64) } } });
    midi.replaceWithData (bytes.getData(), bytes.getSize());
    ASSERT_EQ (runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--tail", "1", "--set", "auto_sustain=1" }).exitCode, 0);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> rendered (2, (int)reader->lengthInSamples);
    reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);

    constexpr int blockSize = 512;
    // Lies in the block that starts at 11 * 512 = 5632, at offset 368, so the instrument has to
    // honour a position inside the block.
    constexpr int secondStrike = 6000; // 120 ticks at 120 bpm, 480 ticks per quarter, 48 kHz
    std::unique_ptr<juce::AudioProcessor> host (createPluginFilter());
    auto& instrument = dynamic_cast<DunmereAudioProcessor&> (*host);
    auto* autoSustain = instrument.parameters.getParameter ("auto_sustain");
    // Takes the normalised range from 0 to 1, where 1 is on; it has to match the auto_sustain=1
    // given to the tool or the two renders would differ.
    autoSustain->setValueNotifyingHost (1.0f);
    host->setRateAndBufferSizeDetails (48000.0, blockSize);
    host->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < rendered.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, rendered.getNumSamples() - start);
        // The final block is shorter: 54000 frames are 105 full blocks and 240 over. The last
        // argument lets the buffer shrink without allocating again.
        block.setSize (2, length, false, false, true);
        juce::MidiBuffer events;
        if (start == 0)
            events.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), 0);
        if (secondStrike >= start && secondStrike < start + length)
            events.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), secondStrike - start);
        host->processBlock (block, events);
        // Equality is exact, with no tolerance, and the assertion ends the test at the first
        // differing sample instead of reporting thousands.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (rendered.getSample (c, start + i), block.getSample (c, i)) << "channel " << c << ", frame " << start + i;
        // True for one block only, the one with the second strike, so the voices are counted
        // straight after both notes have been started.
        if (start <= secondStrike && secondStrike < start + length)
        {
            const auto sounding = std::count_if (instrument.strings().voices.begin(),
                                                 instrument.strings().voices.end(),
                                                 [] (const StringVoice& v) { return v.note.active && v.note.number == 64; });
            EXPECT_EQ (sounding, 2) << "both strikes ring";
        }
    }
}

// Every committed saved-state fuzz seed as --state: the render either plays
// with the state (status 0, exactly when the instrument would restore it) or
// refuses it with the codec's reason (status 2), and neither hangs nor trips
// a sanitizer.
TEST_F (RenderTool, EveryStateSeedRendersOrIsRefusedWithItsReason)
{
    const auto seeds = juce::File (DUNMERE_STATE_SEEDS_DIR).findChildFiles (juce::File::findFiles, false);
    // With no seeds the loop would run zero times and the test would pass having checked nothing.
    ASSERT_FALSE (seeds.isEmpty());
    for (const auto& seed : seeds)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));
        // The codec itself decides what to expect from the tool, so a seed added to the folder is
        // covered without a list of results to keep up to date.
        const auto read = StateCodec::read (bytes.getData(), (int)bytes.getSize());

        const auto run = runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--tail", "0", "--state", seed.getFullPathName() });
        // Sanitizer reports go to standard error, which runTool collects with the rest, so a
        // report shows up even if the tool still exits with the expected status.
        EXPECT_FALSE (run.output.contains ("Sanitizer")) << seed.getFileName() << ": " << run.output;
        if (read.state)
        {
            EXPECT_EQ (run.exitCode, 0) << seed.getFileName() << ": " << run.output;
            EXPECT_TRUE (run.output.contains ("frames written")) << seed.getFileName() << ": " << run.output;
        }
        else
        {
            EXPECT_EQ (run.exitCode, 2) << seed.getFileName() << ": " << run.output;
            EXPECT_TRUE (run.output.contains ("is not a saved instrument state: " + read.error)) << seed.getFileName() << ": " << run.output;
            EXPECT_FALSE (wav.exists()) << seed.getFileName();
        }
        // An accepted seed leaves a WAV behind; unless it is removed, the next refused seed would
        // fail the check that no file exists.
        wav.deleteFile();
    }
}

// The seeds that once overflowed the heap, hung, or were dropped while the
// render carried on as if they had been applied.
TEST_F (RenderTool, StatesTheInstrumentWouldNotRestoreAreRefused)
{
    for (const char* name : { "unterminated-character-reference", "malformed-utf8", "processing-instruction-inside-an-element", "repeated-attribute" })
    {
        const auto run = runTool ({ midi.getFullPathName(),
                                    wav.getFullPathName(),
                                    "--tail",
                                    "0",
                                    "--state",
                                    juce::File (DUNMERE_STATE_SEEDS_DIR).getChildFile (name).getFullPathName() });
        EXPECT_EQ (run.exitCode, 2) << name << ": " << run.output;
        // The message matters as much as the status: a seed missing from the folder would also end
        // with status 2, but with the words for a state that cannot be read.
        EXPECT_TRUE (run.output.contains ("not well-formed XML")) << name << ": " << run.output;
    }
}

TEST_F (RenderTool, RenderingTwiceGivesIdenticalFiles)
{
    const auto second = folder.getChildFile ("again.wav");
    ASSERT_EQ (runTool ({ midi.getFullPathName(), wav.getFullPathName() }).exitCode, 0);
    ASSERT_EQ (runTool ({ midi.getFullPathName(), second.getFullPathName() }).exitCode, 0);
    // Compares whole files, header included, so anything that varied from run to run, in the
    // samples or around them, would show.
    EXPECT_TRUE (wav.hasIdenticalContentTo (second));
}

namespace
{
// A strummed part, 480 ticks per quarter at 120 bpm (960 ticks a second): a
// chord held from 0.1 s and one stroke at 0.5 s.
constexpr int strumTicksPerQuarter = 480;
// 480 ticks at 960 a second are 0.5 s, times the tool's default 48000 Hz. A render with another
// --rate would need another value.
constexpr int strokeFrame = 24000;
const std::vector<int> openEChord { 40, 47, 52, 56, 59, 64 }; // 022100: one note on every string

// Chord notes get no note-off, so they are still held when the strum key arrives. The last event
// is that key's release at tick 600, 0.625 s, which sets the length of the render before its tail.
juce::MemoryBlock strummedMidiFile (const std::vector<int>& chord, int strumKey, int velocity)
{
    juce::MidiMessageSequence track;
    for (int note : chord)
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), 96);
    track.addEvent (juce::MidiMessage::noteOn (1, strumKey, (juce::uint8)velocity), 480);
    track.addEvent (juce::MidiMessage::noteOff (1, strumKey), 600);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (strumTicksPerQuarter);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

// An unreadable file gives an empty vector, so callers check the size before comparing; two empty
// results would otherwise count as equal.
std::vector<float> firstChannelOf (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> samples ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return { samples.getReadPointer (0), samples.getReadPointer (0) + samples.getNumSamples() };
}
} // namespace

// A controller learned in the instrument moves its parameter in a render of
// the state: the bridge tone, turned down by controller 20, darkens the note
// and is what the saved state holds afterwards, with the map itself.
TEST_F (RenderTool, ALearnedControllerInTheFileMovesItsParameter)
{
    const auto learnedState = folder.getChildFile ("learned.state");
    {
        DunmereAudioProcessor instrument;
        const auto* row = findParameterRow ("bridge_tone");
        // The map refers to a parameter by its index in the table, obtained here as the distance
        // of the row from the first one.
        ASSERT_TRUE (instrument.midiMap().assign (20, (int)(row - parameterTable().data())));
        juce::MemoryBlock state;
        instrument.getStateInformation (state);
        ASSERT_TRUE (learnedState.replaceWithData (state.getData(), state.getSize()));
    }
    const auto bytes = rawMidiFile ({ { { 0, { 0xb0, 20, 0 } }, { 0, noteOnBytes (52) }, { 240, noteOffBytes (52) } } });
    midi.replaceWithData (bytes.getData(), bytes.getSize());
    const auto plainWav = folder.getChildFile ("plain.wav"), savedState = folder.getChildFile ("after.state");

    // Rendered from the same MIDI file but without the learned state, as the bright reference for
    // the comparison below.
    ASSERT_EQ (runTool ({ midi.getFullPathName(), plainWav.getFullPathName() }).exitCode, 0);
    const auto run =
        runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--state", learnedState.getFullPathName(), "--save-state", savedState.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Brightness as the mean square of the first difference over the mean square.
    const auto brightness = [] (const std::vector<float>& x)
    {
        double power = 0.0, slopePower = 0.0;
        for (size_t i = 1; i < x.size(); ++i)
        {
            power += (double)x[i] * x[i];
            slopePower += ((double)x[i] - x[i - 1]) * ((double)x[i] - x[i - 1]);
        }
        return slopePower / power;
    };
    EXPECT_LT (brightness (firstChannelOf (wav)), 0.5 * brightness (firstChannelOf (plainWav)));

    juce::MemoryBlock state;
    ASSERT_TRUE (savedState.loadFileAsData (state));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (child->getStringAttribute ("id") == "bridge_tone")
        {
            EXPECT_EQ (child->getDoubleAttribute ("value"), 0.0);
        }
    }
    // The learned assignment itself has to survive the render, so that the saved state can be
    // loaded again with the controller still in place.
    const auto* map = xml->getChildByName ("MidiMap");
    ASSERT_NE (map, nullptr);
    ASSERT_NE (map->getChildByName ("Controller"), nullptr);
    EXPECT_EQ (map->getChildByName ("Controller")->getStringAttribute ("parameter"), "bridge_tone");
}

// Each string's onset, measured in the rendered sound: the file is rendered
// once, and once per string with that string's note a semitone higher; the
// two renders agree, sample for sample, until that string sounds.
TEST_F (RenderTool, AStrummedFileSoundsItsStringsOneByOneAtTheStrumTime)
{
    // Overwrites the same MIDI and WAV files each time; the samples are copied out before the next
    // call, so earlier results stay valid.
    const auto render = [this] (const std::vector<int>& chord, int key, int velocity)
    {
        const auto bytes = strummedMidiFile (chord, key, velocity);
        midi.replaceWithData (bytes.getData(), bytes.getSize());
        const auto run = runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--tail", "0.1", "--set", "strum=1", "--set", "strum_time=60" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return firstChannelOf (wav);
    };

    const struct
    {
        int key, velocity;
        bool up;
    } strokes[] { { 16, 40, false }, { 17, 110, true } }; // a soft down stroke, a hard up stroke that reaches the low string
    for (const auto& stroke : strokes)
    {
        const auto played = render (openEChord, stroke.key, stroke.velocity);
        ASSERT_GT (played.size(), (size_t)strokeFrame);
        // The chord has been held since 0.1 s, yet these frames must be exactly zero: in this mode
        // the notes only choose what a stroke will sound.
        for (int k = 0; k < strokeFrame; ++k)
            ASSERT_EQ (played[(size_t)k], 0.0f) << "the held chord alone is silent, frame " << k;

        // A harder stroke is quicker: velocity 40 spreads the strings over 60 * (1 - 0.157) = 50.6
        // ms, velocity 110 over 60 * (1 - 0.433) = 34.0 ms.
        const auto totalMs = 60.0 * (1.0 - 0.5 * stroke.velocity / 127.0);
        for (int s = 0; s < 6; ++s)
        {
            auto chord = openEChord;
            // One semitone changes this string's sound alone, so the first frame where the renders
            // part is the frame where this string starts.
            chord[(size_t)s] += 1;
            const auto changed = render (chord, stroke.key, stroke.velocity);
            ASSERT_EQ (changed.size(), played.size());
            auto onset = -1;
            // Comparing bit patterns catches the slightest difference, even between 0.0 and -0.0,
            // which == would treat as equal. The search stops at the first one.
            for (size_t k = 0; k < played.size() && onset < 0; ++k)
                if (std::bit_cast<uint32_t> (played[k]) != std::bit_cast<uint32_t> (changed[k]))
                    onset = (int)k - strokeFrame;
            // Position in the stroke, counted from the string struck first. For string index 3 a
            // down stroke gives place 3, near 30.3 ms; an up stroke gives place 2, near 13.6 ms.
            const auto place = stroke.up ? 5 - s : s;
            EXPECT_NEAR (onset / 48.0, totalMs * place / 5.0, 1.0) << "string " << s << (stroke.up ? " up" : " down");
        }
    }
}

// Every strummed string starts at its own sample whatever the block size,
// and the humanising is the same in every render of a file.
TEST_F (RenderTool, AStrummedFileRendersTheSameEveryTimeAndAtEveryBlockSize)
{
    const auto bytes = strummedMidiFile ({ 43, 47, 50 }, 16, 80);
    midi.replaceWithData (bytes.getData(), bytes.getSize());
    std::vector<std::vector<float>> renders;
    // The repeated 512 tests one render against another under equal conditions. A block of 37
    // frames puts the string onsets at other places within, and in other, blocks than 512 does.
    for (const char* block : { "512", "512", "37" })
    {
        ASSERT_EQ (
            runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--tail", "0.5", "--block", block, "--set", "strum=1", "--set", "voicing=1" }).exitCode,
            0);
        renders.push_back (firstChannelOf (wav));
    }
    // Needed because unreadable files would all come back empty and compare as equal.
    ASSERT_FALSE (renders[0].empty());
    EXPECT_TRUE (renders[0] == renders[1]);
    EXPECT_TRUE (renders[0] == renders[2]);
}

// The tablature lists each strummed string at its own onset, so a stroke's
// order and spread can be read from it.
TEST_F (RenderTool, TheTablatureListsEveryStrummedStringAtItsOwnOnset)
{
    const auto bytes = strummedMidiFile ({ 48, 52, 55 }, 16, 64); // C, voiced x32010
    midi.replaceWithData (bytes.getData(), bytes.getSize());
    const auto table = folder.getChildFile ("tab.csv");
    const auto run = runTool ({ midi.getFullPathName(),
                                wav.getFullPathName(),
                                "--tail",
                                "0.2",
                                "--set",
                                "strum=1",
                                "--set",
                                "voicing=1",
                                "--set",
                                "strum_time=40",
                                "--tab",
                                table.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::StringArray rows;
    rows.addLines (table.loadFileAsString().trim());
    // Three held notes become five strings: the voicing adds 60 and 64, an octave above 48 and 52.
    ASSERT_EQ (rows.size(), 6) << table.loadFileAsString(); // a header and five strings
    const int expectedNotes[] { 48, 52, 55, 60, 64 };
    // Velocity 64 shortens the 40 ms to about 29.9 ms. Five strings leave four gaps, so the onsets
    // lie about 7.5 ms apart from 0.5 s on.
    const auto totalSeconds = 0.040 * (1.0 - 0.5 * 64.0 / 127.0);
    for (int i = 0; i < 5; ++i)
    {
        // The columns used here are 0 for the onset in seconds, 2 for the note number and 7 for
        // how the note was started; a change in the table's layout has to be followed here.
        juce::StringArray fields;
        fields.addTokens (rows[i + 1], ",", "");
        EXPECT_EQ (fields[2].getIntValue(), expectedNotes[i]) << rows[i + 1];
        EXPECT_EQ (fields[7], "strummed") << rows[i + 1];
        EXPECT_NEAR (fields[0].getDoubleValue(), 0.5 + totalSeconds * i / 4.0, 0.001) << rows[i + 1];
    }
}
// The README lists the parameters as the tool prints them, so neither can
// drift from the parameter table.
TEST (RenderToolParameters, ListingIsTheOneInTheReadme)
{
    const auto run = runTool ({ "--list-parameters" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.startsWith ("pickup ")) << run.output;

    const auto readme = juce::File (DUNMERE_README_FILE).loadFileAsString();
    // The listing is found by this sentence, so rewording it in the README fails the assertion
    // below rather than comparing the wrong block.
    const auto introduction = readme.indexOf ("`--list-parameters` prints");
    ASSERT_GE (introduction, 0);
    // Skips the three backticks and the line break after them. The fence must be a plain one: with
    // a language name behind the backticks this search would miss it.
    const auto blockStart = readme.indexOf (introduction, "```\n") + 4;
    const auto blockEnd = readme.indexOf (blockStart, "```");
    // The end index is not included, so the text runs up to the closing fence and keeps its last
    // line break, which the tool's output has to end with too.
    EXPECT_EQ (readme.substring (blockStart, blockEnd), run.output);
}

namespace
{
// A note from the start to a note-off so many seconds later: one tick per
// quarter note, a second per quarter note.
juce::MemoryBlock midiFileLasting (int seconds)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 52), seconds);
    juce::MidiFile file;
    // With one tick per quarter note and a tempo of 1000000 microseconds, a tick is a second, so
    // five hours is a single delta of 18000 in a tiny file. The longest used, 100000000, still
    // fits the format's 28-bit delta times.
    file.setTicksPerQuarterNote (1);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}
} // namespace

// The length of a render is known before it starts: a file whose events lie
// hours apart is refused at once, with the way to allow it, and so is one
// whose output would not fit the free space.
TEST_F (RenderTool, ARenderTooLongOrTooLargeIsRefusedBeforeItStarts)
{
    const auto tenSeconds = folder.getChildFile ("ten-seconds.mid");
    const auto fiveHours = folder.getChildFile ("five-hours.mid");
    const auto threeYears = folder.getChildFile ("three-years.mid");
    // Each temporary block lives until the end of the whole expression, so the data pointer is
    // still valid while the file is written.
    for (const auto& [file, seconds] : { std::pair { tenSeconds, 10 }, { fiveHours, 5 * 3600 }, { threeYears, 100000000 } })
        ASSERT_TRUE (file.replaceWithData (midiFileLasting (seconds).getData(), midiFileLasting (seconds).getSize()));
    const auto wavPath = wav.getFullPathName();

    // Event time plus the default 2 s tail counts against the limit: 12 s is too long for 11.5 but
    // allowed by exactly 12, giving 12 * 8000 = 96000 frames. The three-year file passes its
    // raised limit and fails on space instead, as it would need about 38 TB.
    const struct
    {
        juce::StringArray args;
        int exitCode;
        const char* messagePart;
    } cases[] {
        { { fiveHours.getFullPathName(), wavPath },
          2,
          "would last 18002.0 s (the last event at 18000.0 s, then a 2.0 s tail), longer than the limit of 14400.0 s; --max-seconds raises it" },
        { { tenSeconds.getFullPathName(), wavPath, "--max-seconds", "11.5" }, 2, "longer than the limit of 11.5 s" },
        { { tenSeconds.getFullPathName(), wavPath, "--max-seconds", "12", "--rate", "8000", "--channels", "1" }, 0, "frames written: 96000" },
        { { threeYears.getFullPathName(), wavPath, "--max-seconds", "1e9" }, 2, "MB free" },
        { { tenSeconds.getFullPathName(), wavPath, "--max-seconds", "0" }, 2, "--max-seconds must be" },
        { { tenSeconds.getFullPathName(), wavPath, "--max-seconds", "inf" }, 2, "--max-seconds must be" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << " -> " << run.output;
        EXPECT_TRUE (run.output.contains (c.messagePart)) << c.args.joinIntoString (" ") << " -> " << run.output;
        EXPECT_EQ (wav.existsAsFile(), c.exitCode == 0) << c.args.joinIntoString (" ");
        // Four MIDI files are there throughout; the fifth is the output of a run that succeeded.
        EXPECT_EQ (filesInFolder(), c.exitCode == 0 ? 5 : 4) << "no temporary file left behind: " << c.args.joinIntoString (" ");
        wav.deleteFile();
    }
}

TEST_F (RenderTool, ShowsProgressOnlyWhenAskedOrOnATerminal)
{
    // The tool writes to a pipe here, not a terminal, so without the option no progress may
    // appear.
    const auto quiet = runTool ({ midi.getFullPathName(), wav.getFullPathName() });
    const auto shown = runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--progress" });
    ASSERT_EQ (quiet.exitCode, 0);
    ASSERT_EQ (shown.exitCode, 0);
    EXPECT_FALSE (quiet.output.contains ("real time")) << quiet.output;
    // The total is the last event at 2.5 s plus the default 2 s tail.
    EXPECT_TRUE (shown.output.contains ("] 100%  4.5 s of 4.5 s")) << shown.output;
    EXPECT_TRUE (shown.output.contains ("x real time")) << shown.output;
}

// Samples over 0 dBFS are counted (against the float file itself) and their
// peak named; whole-number formats, which clip them, say so in a warning and
// still succeed.
TEST_F (RenderTool, CountsTheSamplesOverFullScaleAndWarnsWhenAFormatClipsThem)
{
    // Three full chords, each struck hard 12.5 ms after the last, at the
    // highest output trim: the strings ring on into one another.
    const std::vector<std::vector<int>> chords { { 40, 47, 52, 56, 59, 64 }, { 45, 52, 57, 61, 64, 69 }, { 43, 47, 50, 55, 59, 67 } };
    TrackEvents strikes;
    for (int k = 0; k < 24; ++k)
        for (size_t i = 0; i < 6; ++i)
            strikes.push_back ({ i == 0 && k > 0 ? 12 : 0, noteOnBytes (chords[(size_t)k % 3][i], 127) });
    const auto loud = folder.getChildFile ("loud.mid");
    const auto bytes = rawMidiFile ({ strikes });
    ASSERT_TRUE (loud.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto floatRun = runTool ({ loud.getFullPathName(), wav.getFullPathName(), "--set", "output=6" });
    ASSERT_EQ (floatRun.exitCode, 0) << floatRun.output;
    // Counted over both channels and only strictly above 1, since a sample at exactly full scale
    // still fits. The tool's own count must agree to the sample.
    juce::int64 overs = 0;
    float peak = 0.0f;
    {
        juce::WavAudioFormat format;
        // Lives in a scope of its own, so the file is closed again before the later runs write
        // over it.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> samples ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        for (int c = 0; c < samples.getNumChannels(); ++c)
            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                overs += std::abs (samples.getSample (c, i)) > 1.0f ? 1 : 0;
                peak = std::max (peak, std::abs (samples.getSample (c, i)));
            }
    }
    // If the instrument ever became quieter, the rest of the test would prove nothing, so the
    // fixture is checked before the messages.
    ASSERT_GT (overs, 0) << "the fixture no longer goes over 0 dBFS: " << floatRun.output;
    // Built in the tool's own wording, with the peak in decibels to two places: a peak of 1.5
    // would read +3.52 dBFS.
    const auto oversLine = "over 0 dBFS: " + juce::String (overs) + " samples, peak +" + juce::String (20.0 * std::log10 (peak), 2) + " dBFS";
    EXPECT_TRUE (floatRun.output.contains (oversLine)) << oversLine << " in " << floatRun.output;
    EXPECT_FALSE (floatRun.output.contains ("warning")) << "a float file keeps what is over: " << floatRun.output;

    for (const auto* bits : { "16", "24" })
    {
        const auto run = runTool ({ loud.getFullPathName(), wav.getFullPathName(), "--set", "output=6", "--bits", bits });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // The same line as for the float file: the count must describe the sound before it is cut
        // to whole numbers, as a clipped file no longer shows how far it went over.
        EXPECT_TRUE (run.output.contains (oversLine)) << run.output;
        EXPECT_TRUE (run.output.contains ("warning: " + juce::String (overs) + " samples over 0 dBFS")) << run.output;
        EXPECT_TRUE (run.output.contains ("clipped in the " + juce::String (bits) + "-bit file")) << run.output;
    }

    // The ordinary part at 16 bits shows that the warning depends on samples over full scale and
    // not on the format alone.
    const auto quiet = runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--bits", "16" });
    EXPECT_TRUE (quiet.output.contains ("over 0 dBFS: 0 samples")) << quiet.output;
    EXPECT_FALSE (quiet.output.contains ("warning")) << quiet.output;
}

// Four hundred thousand note-ons at one tick: every one reaches the
// instrument in its block, the render finishes well within the tool's time
// limit and sounds the same at any block size.
TEST_F (RenderTool, AFloodOfEventsAtOneTickRendersAtAnyBlockSize)
{
    constexpr int floodSize = 400000;
    TrackEvents flood;
    // Keys run from 40 to 79 and velocities from 1 to 127. The added 1 matters: velocity 0 would
    // turn the note-on into a release.
    for (int i = 0; i < floodSize; ++i)
        flood.push_back ({ 0, noteOnBytes (40 + i % 40, 1 + i % 127) });
    flood.push_back ({ 48, noteOffBytes (40) });
    const auto bytes = rawMidiFile ({ flood });
    ASSERT_TRUE (midi.replaceWithData (bytes.getData(), bytes.getSize()));

    MidiPart part;
    juce::String error;
    // Reads the part directly first, so an event lost in reading is told apart from one lost in
    // rendering.
    ASSERT_TRUE (readMidiPart (bytes.getData(), bytes.getSize(), 48000.0, part, error)) << error;
    ASSERT_EQ (part.events.size(), (size_t)floodSize + 1);

    const auto small = folder.getChildFile ("small-blocks.wav");
    // 4096 and 64 frames split the same 12000 frames very differently, while the flood falls into
    // the first block in both runs.
    const auto large = runTool ({ midi.getFullPathName(), wav.getFullPathName(), "--tail", "0.2", "--block", "4096" });
    const auto smallRun = runTool ({ midi.getFullPathName(), small.getFullPathName(), "--tail", "0.2", "--block", "64" });
    ASSERT_EQ (large.exitCode, 0) << large.output;
    ASSERT_EQ (smallRun.exitCode, 0) << smallRun.output;
    EXPECT_TRUE (large.output.contains ("frames written: 12000")) << large.output; // 50 ms of notes and a 0.2 s tail
    EXPECT_TRUE (wav.hasIdenticalContentTo (small));
    // Two silent files would be identical as well, so the level shows that the flood was played.
    EXPECT_GT (readWav (wav)->peak, 0.01f);
}
// An interrupt or a termination request stops a render after its block:
// the usual status for the signal, and neither the output nor its
// temporary file is left behind.
TEST_F (RenderTool, AnInterruptedRenderLeavesNoFile)
{
    // At 18002 s the render is far from finished when the signal arrives, so a clean stop cannot
    // be confused with a normal end.
    const auto fiveHours = folder.getChildFile ("five-hours.mid");
    ASSERT_TRUE (fiveHours.replaceWithData (midiFileLasting (5 * 3600).getData(), midiFileLasting (5 * 3600).getSize()));

    for (const auto signalNumber : { SIGINT, SIGTERM })
    {
        // 8 kHz mono 16-bit: at most 288 MB of disk, should the render not stop.
        const std::vector<std::string> args { DUNMERE_RENDER_TOOL,
                                              fiveHours.getFullPathName().toStdString(),
                                              wav.getFullPathName().toStdString(),
                                              "--max-seconds",
                                              "20000",
                                              "--rate",
                                              "8000",
                                              "--channels",
                                              "1",
                                              "--bits",
                                              "16" };
        // The pointers lead into the strings of args, which must stay alive and unchanged until
        // the process has been started.
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back (nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        // Nobody reads this child's output, so it is discarded; a pipe left unread could fill up
        // and stall the render.
        posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // Started directly rather than through runTool because the test needs the process ID, to
        // send the signal and to read how the process ended.
        ASSERT_EQ (posix_spawn (&child, argv[0], &quiet, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&quiet);

        // The render has begun once its temporary file is there.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + runTimeLimitMs;
        // The third file is the temporary one, beside part.mid and five-hours.mid. The second
        // signal starts from two files again, as the last check of the first pass requires.
        while (filesInFolder() < 3 && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::Thread::sleep (1);
        // A signal sent before this point would test a tool still starting up, not a render being
        // interrupted.
        EXPECT_EQ (filesInFolder(), 3) << "the render did not begin";
        kill (child, signalNumber);

        int status = 0;
        // WNOHANG returns 0 while the child is still running, which leaves room to check the
        // deadline; a plain wait would hang along with the tool.
        while (waitpid (child, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                // Killed and waited for before FAIL leaves the test, so no process goes on writing
                // into the folder that TearDown deletes.
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                FAIL() << "the render did not stop";
            }
            juce::Thread::sleep (5);
        }
        // Holds only if the tool caught the signal and exited by itself; with the default action
        // it would die at once and have no chance to remove its file.
        ASSERT_TRUE (WIFEXITED (status)) << "ended by the signal instead of stopping";
        // The shell's convention: 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
        EXPECT_EQ (WEXITSTATUS (status), 128 + signalNumber);
        EXPECT_FALSE (wav.exists());
        EXPECT_EQ (filesInFolder(), 2) << "no temporary file left behind";
    }
}
} // namespace dunmere
