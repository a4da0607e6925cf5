// A sample library in a bad state: each case must fall back quietly to the
// strings through the processor, with a finite output and nothing thrown.
#include "WavFixtures.h"
#include "processor/Processor.h"
#include "samples/Samples.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <thread>

#include <sys/stat.h>

namespace dunmere
{
using namespace wavfixtures;

namespace
{
// Note 60 at velocity 80 asks for layer 2, round robin 0.
constexpr int note = 60;
constexpr int velocity = 80;
constexpr const char* recordingName = "sustain_n60_v2_rr0.wav";
constexpr int blockSize = 64;

Bytes playableRecording() { return mono24 (std::vector<std::int32_t> (4000, 1000000)); }

Bytes stereoRecording() { return riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 24 })), chunk ("data", samples24 (std::vector<std::int32_t> (400, 5))) }); }

enum class PlayedBy
{
    recording,
    string,
    neither,
    both
};

const char* describe (PlayedBy playedBy)
{
    switch (playedBy)
    {
    case PlayedBy::recording:
        return "recording";
    case PlayedBy::string:
        return "string";
    case PlayedBy::neither:
        return "neither";
    case PlayedBy::both:
        return "both";
    }
    return "?";
}

// A processor in the setting that lets notes come from the library, searching
// a temporary program folder "app/bin" with its "app/Resources" sibling.
class LibraryInBadState
{
public:
    LibraryInBadState()
    {
        executableFolder.createDirectory();
        resources.createDirectory();
        library.createDirectory();
        harness.processor->setSampleLibrarySearchFolder (executableFolder);
        harness.setRaw (ParameterIds::autoSustain, 1.0f);
    }

    // Plays the note and tells who took it; the output must stay finite. A
    // panic afterwards silences everything and restarts the round robins.
    PlayedBy playNote()
    {
        harness.processor->refreshSampleLibrary(); // as the library watch would within a second
        const auto& output = harness.render (midiAt ({ { juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity), 0 } }), blockSize);
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                if (!std::isfinite (output.getSample (channel, i)))
                    ADD_FAILURE() << "sample " << i << " of channel " << channel << " is not finite";

        const auto& processor = *harness.processor;
        auto recordings = 0;
        for (int slot = 0; slot < SampleVoiceBank::slotCount; ++slot)
            recordings += processor.sampleVoices().voiceInSlot (slot) != nullptr ? 1 : 0;
        const auto strings = std::count_if (processor.strings().voices.begin(),
                                            processor.strings().voices.end(),
                                            [] (const StringVoice& voice) { return voice.note.active && voice.note.number == note; });

        harness.render (midiAt ({ { juce::MidiMessage::allSoundOff (1), 0 } }), blockSize);

        if (recordings == 1 && strings == 0)
            return PlayedBy::recording;
        if (recordings == 0 && strings == 1)
            return PlayedBy::string;
        return recordings == 0 ? PlayedBy::neither : PlayedBy::both;
    }

    TemporaryFolder temporary;
    juce::File executableFolder = temporary.child ("app/bin");
    juce::File resources = temporary.child ("app/Resources");
    juce::File library = executableFolder.getChildFile ("SampleLibrary");
    juce::File recording = library.getChildFile (recordingName);
    ProcessorHarness harness { 44100.0, blockSize };
};

struct BadState
{
    const char* name;
    std::function<void (LibraryInBadState&)> arrange;
};

void writePathFile (const juce::File& folder, const juce::String& contents)
{
    ASSERT_TRUE (folder.getChildFile ("SampleLibraryPath.txt").replaceWithText (contents));
}

const std::vector<BadState> badStates {
    { "zero-byte recording", [] (LibraryInBadState& s) { ASSERT_TRUE (s.recording.create()); } },
    { "folder with the recording's name", [] (LibraryInBadState& s) { ASSERT_TRUE (s.recording.createDirectory()); } },
    { "text file with the recording's name", [] (LibraryInBadState& s) { ASSERT_TRUE (s.recording.replaceWithText ("RIFF, but not really")); } },
    { "path file that names itself",
      [] (LibraryInBadState& s)
      {
          s.library.deleteRecursively();
          writePathFile (s.executableFolder, s.executableFolder.getChildFile ("SampleLibraryPath.txt").getFullPathName());
      } },
    { "both path files name themselves",
      [] (LibraryInBadState& s)
      {
          s.library.deleteRecursively();
          writePathFile (s.resources, s.resources.getChildFile ("SampleLibraryPath.txt").getFullPathName());
          writePathFile (s.executableFolder, s.executableFolder.getChildFile ("SampleLibraryPath.txt").getFullPathName());
      } },
    { "path file that is a pipe no one writes to",
      [] (LibraryInBadState& s)
      {
          s.library.deleteRecursively();
          ASSERT_EQ (mkfifo (s.resources.getChildFile ("SampleLibraryPath.txt").getFullPathName().toRawUTF8(), 0600), 0);
      } },
    { "path file linked to an endless device",
      [] (LibraryInBadState& s)
      {
          s.library.deleteRecursively();
          ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (s.executableFolder.getChildFile ("SampleLibraryPath.txt"), true));
      } },
    { "path file longer than a few KiB",
      [] (LibraryInBadState& s)
      {
          const auto elsewhere = s.temporary.child ("elsewhere");
          ASSERT_TRUE (writeFile (elsewhere.getChildFile (recordingName), playableRecording()));
          s.library.deleteRecursively();
          writePathFile (s.resources, juce::String::repeatedString (" ", 8192) + elsewhere.getFullPathName());
      } },
    { "recording that is a pipe no one writes to", [] (LibraryInBadState& s) { ASSERT_EQ (mkfifo (s.recording.getFullPathName().toRawUTF8(), 0600), 0); } },
    { "recording linked to an endless device", [] (LibraryInBadState& s) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (s.recording, true)); } },
    { "path file that names a recording instead of a folder",
      [] (LibraryInBadState& s)
      {
          const auto elsewhere = s.temporary.child ("elsewhere").getChildFile (recordingName);
          ASSERT_TRUE (writeFile (elsewhere, playableRecording()));
          s.library.deleteRecursively();
          writePathFile (s.resources, elsewhere.getFullPathName());
      } },
};

class SampleLibraryRobustness : public ::testing::TestWithParam<BadState>
{
};
} // namespace

// Without this, every fallback below could pass because no note ever reaches
// the library.
TEST (SampleLibraryRobustnessControl, APlayableRecordingTakesTheNoteFromTheStrings)
{
    LibraryInBadState state;
    ASSERT_TRUE (writeFile (state.recording, playableRecording()));
    EXPECT_EQ (state.playNote(), PlayedBy::recording);
}

// The counterpart of the long path file: one of ordinary length names the library.
TEST (SampleLibraryRobustnessControl, APathFileOfOrdinaryLengthNamesTheLibrary)
{
    LibraryInBadState state;
    const auto elsewhere = state.temporary.child ("elsewhere");
    ASSERT_TRUE (writeFile (elsewhere.getChildFile (recordingName), playableRecording()));
    state.library.deleteRecursively();
    writePathFile (state.resources, "  " + elsewhere.getFullPathName() + "\n");
    EXPECT_EQ (state.playNote(), PlayedBy::recording);
}

// A host may write a non-number into a pickup control. The strings play it
// fully open, but it is not exactly 10, so the sample gate stays shut.
TEST (SampleLibraryRobustnessControl, AControlHoldingANonNumberKeepsTheGateShut)
{
    LibraryInBadState state;
    ASSERT_TRUE (writeFile (state.recording, playableRecording()));
    state.harness.processor->parameters.getParameter (ParameterIds::bridgeTone)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE (std::isnan (state.harness.raw (ParameterIds::bridgeTone)));
    EXPECT_EQ (state.playNote(), PlayedBy::string);
}

TEST_P (SampleLibraryRobustness, TheNoteFallsBackToAString)
{
    LibraryInBadState state;
    GetParam().arrange (state);
    EXPECT_EQ (state.playNote(), PlayedBy::string);
}

INSTANTIATE_TEST_SUITE_P (BadStates,
                          SampleLibraryRobustness,
                          ::testing::ValuesIn (badStates),
                          [] (const ::testing::TestParamInfo<BadState>& testInfo)
                          {
                              auto name = juce::String (testInfo.param.name).replaceCharacters (" -'", "___").retainCharacters ("abcdefghijklmnopqrstuvwxyz_");
                              return name.toStdString();
                          });

// The file the lookup returned is removed or replaced before it is opened:
// the open refuses it and leaves the voice without data.
TEST (SampleLibraryRobustnessRace, AFileChangedBetweenLookupAndOpenIsRefused)
{
    const std::vector<BadState> changes {
        { "removed", [] (LibraryInBadState& s) { ASSERT_TRUE (s.recording.deleteFile()); } },
        { "replaced by a zero-byte file",
          [] (LibraryInBadState& s)
          {
              ASSERT_TRUE (s.recording.deleteFile());
              ASSERT_TRUE (s.recording.create());
          } },
        { "replaced by a folder",
          [] (LibraryInBadState& s)
          {
              ASSERT_TRUE (s.recording.deleteFile());
              ASSERT_TRUE (s.recording.createDirectory());
          } },
        { "replaced by a stereo recording", [] (LibraryInBadState& s) { ASSERT_TRUE (writeFile (s.recording, stereoRecording())); } },
        { "replaced by text", [] (LibraryInBadState& s) { ASSERT_TRUE (s.recording.replaceWithText ("not a recording")); } },
    };

    for (const auto& change : changes)
    {
        LibraryInBadState state;
        ASSERT_TRUE (writeFile (state.recording, playableRecording()));

        const auto found = findSampleFile (note, 2, 0, 0, state.executableFolder);
        ASSERT_EQ (found, state.recording) << change.name;
        change.arrange (state);

        SampleVoice voice;
        EXPECT_FALSE (voice.open (found, 44100.0)) << change.name;
        EXPECT_EQ (voice.data, nullptr) << change.name;
        EXPECT_EQ (voice.renderNextSample(), 0.0f) << change.name;
    }
}

// The same race for real: another thread keeps removing and replacing the
// recording while notes are played. Every note is taken by exactly one of
// the recording and a string, whichever state the file was caught in.
TEST (SampleLibraryRobustnessRace, NotesPlayedWhileTheFileKeepsChangingTakeExactlyOneVoice)
{
    LibraryInBadState state;
    std::atomic<bool> playing { true };

    std::thread librarian (
        [&]
        {
            const auto temporaryCopy = state.library.getChildFile ("incoming.tmp");
            while (playing.load())
            {
                writeFile (state.recording, playableRecording()); // replaced in one rename
                state.recording.deleteFile();
                state.recording.createDirectory();
                state.recording.deleteRecursively();
                state.recording.replaceWithText ("not a recording");
                temporaryCopy.create();
                temporaryCopy.moveFileTo (state.recording); // an empty file in one rename
                writeFile (state.recording, stereoRecording());
            }
        });

    constexpr int notes = 400;
    int byRecording = 0;
    for (int i = 0; i < notes; ++i)
    {
        const auto playedBy = state.playNote();
        byRecording += playedBy == PlayedBy::recording ? 1 : 0;
        if (playedBy != PlayedBy::recording && playedBy != PlayedBy::string)
        {
            ADD_FAILURE() << "note " << i << " was played by " << describe (playedBy);
            break;
        }
    }

    playing = false;
    librarian.join();
    std::cout << byRecording << " of " << notes << " notes came from the recording\n";
}
} // namespace dunmere
