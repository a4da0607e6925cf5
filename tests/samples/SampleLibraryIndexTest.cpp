// The library index must pick, for every note, layer, round robin and
// articulation, the recording the lookup rules pick, and the bank must follow
// the library as it changes without the audio thread ever touching a file.
#include "WavFixtures.h"
#include "samples/Samples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace dunmere
{
using wavfixtures::TemporaryFolder;

namespace
{
constexpr float fullScale = 8388608.0f;

// Each recording holds one level that names it: note * 100 + layer * 10 + round robin.
std::int32_t levelOf (int note, int layer, int roundRobin) { return note * 100 + layer * 10 + roundRobin; }

void record (const juce::File& library, const char* prefix, int note, int layer, int roundRobin, int frames = 64)
{
    // A mono 24-bit WAV at 44.1 kHz holding one level in every frame.
    const auto level = levelOf (note, layer, roundRobin);
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (36 + frames * 3);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (1);
    wav.writeInt (44100);
    wav.writeInt (44100 * 3);
    wav.writeShort (3);
    wav.writeShort (24);
    wav.write ("data", 4);
    wav.writeInt (frames * 3);
    for (int i = 0; i < frames; ++i)
        for (int byte = 0; byte < 3; ++byte)
            wav.writeByte ((char)((level >> (8 * byte)) & 0xff));

    const auto file = library.getChildFile (sampleFileName (prefix, note, layer, roundRobin));
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));
}

float firstFrame (const SampleVoice& recording)
{
    SampleVoice voice;
    voice.playFrom (recording, 44100.0);
    return voice.renderNextSample() * fullScale;
}
} // namespace

// A sparse library with gaps, a folder, an unplayable file and a link to
// nothing where recordings would be: the index agrees with looking each note up and opening its file.
TEST (SampleLibraryIndex, PicksWhatTheLookupAndTheOpenPick)
{
    TemporaryFolder temporary;
    const auto executableFolder = temporary.child ("bin");
    const auto library = executableFolder.getChildFile ("SampleLibrary");
    record (library, "sustain", 40, 0, 0);
    record (library, "sustain", 40, 3, 3);
    record (library, "sustain", 41, 2, 1);
    record (library, "sustain", 41, 1, 0);
    record (library, "palm_mute", 40, 1, 2);
    record (library, "vibrato", 127, 0, 3);
    ASSERT_TRUE (library.getChildFile (sampleFileName ("sustain", 42, 1, 1)).createDirectory());
    ASSERT_TRUE (library.getChildFile (sampleFileName ("sustain", 43, 2, 2)).replaceWithText ("not a recording"));
    record (library, "sustain", 43, 2, 3);
    ASSERT_EQ (symlink ("nothing-here.wav", library.getChildFile (sampleFileName ("sustain", 44, 1, 1)).getFullPathName().toRawUTF8()), 0);
    record (library, "sustain", 44, 1, 0);

    const auto index = SampleLibraryIndex::build (executableFolder, 1, SampleLibraryIndex::fingerprintOf (executableFolder));
    int found = 0;
    for (int articulation = 0; articulation < 9; ++articulation)
        for (int note : { 0, 39, 40, 41, 42, 43, 44, 127 })
            for (int layer = 0; layer < 4; ++layer)
                for (int roundRobin = 0; roundRobin < 4; ++roundRobin)
                {
                    const auto file = findSampleFile (note, layer, roundRobin, articulation, executableFolder);
                    SampleVoice opened;
                    const auto playable = file != juce::File {} && opened.open (file, 44100.0);
                    const auto* picked = index->recordingFor (note, layer, roundRobin, articulation);
                    const auto where = juce::String (articulation) + "/" + juce::String (note) + "/" + juce::String (layer) + "/" + juce::String (roundRobin);

                    ASSERT_EQ (picked != nullptr, playable) << where;
                    if (picked != nullptr)
                    {
                        EXPECT_EQ (firstFrame (*picked), firstFrame (opened)) << where;
                        ++found;
                    }
                }
    EXPECT_GT (found, 40);
}

// A recording added to the library while the instrument runs plays within a
// few seconds without anyone asking; one removed stops being offered; a voice
// that plays while its index is replaced plays on to its end unchanged.
TEST (SampleLibraryIndex, TheBankFollowsTheLibraryWhilePlaying)
{
    TemporaryFolder temporary;
    const auto executableFolder = temporary.child ("bin");
    const auto library = executableFolder.getChildFile ("SampleLibrary");
    ASSERT_TRUE (library.createDirectory());

    SampleVoiceBank bank;
    bank.setExecutableFolder (executableFolder);
    bank.prepare (44100.0);

    constexpr int longFrames = 20000;
    record (library, "sustain", 50, 2, 0, longFrames);
    bank.refreshLibrary();
    ASSERT_TRUE (bank.startNote (50, 0.5f, 0));
    EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, (float)levelOf (50, 2, 0));

    record (library, "sustain", 60, 2, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    auto played = false;
    int rendered = 1;
    while (!played && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        played = bank.startNote (60, 0.5f, 0);
        for (int i = 0; i < 100; ++i, ++rendered)
            bank.renderNextSample();
    }
    EXPECT_TRUE (played) << "the watch found the new recording";

    ASSERT_TRUE (library.getChildFile (sampleFileName ("sustain", 50, 2, 0)).deleteFile());
    bank.refreshLibrary();
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the read-ahead thread frees unused indexes meanwhile

    // The long note still plays from its own index: the rest of it sounds at its level.
    const auto* first = bank.voiceInSlot (0);
    ASSERT_NE (first, nullptr);
    for (; rendered < longFrames - 1; ++rendered)
    {
        const auto value = bank.renderNextSample() * fullScale;
        ASSERT_NEAR (value, (float)levelOf (50, 2, 0), 0.5f) << "frame " << rendered;
    }
    EXPECT_EQ (bank.voiceInSlot (0), nullptr);
    EXPECT_FALSE (bank.startNote (50, 0.5f, 0)) << "the removed recording is no longer offered";
}

// A recording replaced by another of the same length with the old one's
// modification time, as a copy that keeps times leaves it: the next look at
// the library plays the new one.
TEST (SampleLibraryIndex, ARecordingReplacedBySameSizeAndTimeIsNoticed)
{
    TemporaryFolder temporary;
    const auto executableFolder = temporary.child ("bin");
    const auto library = executableFolder.getChildFile ("SampleLibrary");
    record (library, "sustain", 50, 2, 0);
    const auto recording = library.getChildFile (sampleFileName ("sustain", 50, 2, 0));
    const auto modified = recording.getLastModificationTime();

    SampleVoiceBank bank;
    bank.setExecutableFolder (executableFolder);
    ASSERT_TRUE (bank.startNote (50, 0.5f, 0));
    EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, (float)levelOf (50, 2, 0));
    bank.stopAll();

    const auto incoming = temporary.child ("incoming");
    record (incoming, "sustain", 51, 2, 0); // same length, another level
    const auto replacement = incoming.getChildFile (sampleFileName ("sustain", 51, 2, 0));
    ASSERT_TRUE (replacement.setLastModificationTime (modified));
    ASSERT_TRUE (replacement.moveFileTo (recording));
    ASSERT_EQ (recording.getLastModificationTime(), modified);

    bank.refreshLibrary();
    ASSERT_TRUE (bank.startNote (50, 0.5f, 0));
    EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, (float)levelOf (51, 2, 0));
}
} // namespace dunmere
