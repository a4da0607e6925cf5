/*
 * Opens hand-built WAV files with a single sample voice and checks what is accepted, where the
 * frames are read from and what is rendered. Opening maps the file and sets the frame data, the
 * frame count and the step per output sample; rendering then advances the position until the voice
 * has ended. A table covers well-formed and malformed headers, a second set compares exact output
 * at three rate ratios, and a last test plays randomly damaged files to the end. Every test writes
 * its file before opening it.
 */
#include "WavFixtures.h"
#include "samples/Samples.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dunmere
{
using namespace wavfixtures;

namespace
{
// The four numbers are format tag, channels, sample rate and bits per sample.
const Bytes monoFormat = chunk ("fmt ", fmtBody ({ 1, 1, 44100, 24 }));
const Bytes fourFrames = chunk ("data", samples24 ({ 100, -200, 300, -400 }));

// The frame count is compared for accepted files alone, so rejected rows leave it out.
struct OpenCase
{
    const char* name;
    Bytes file;
    bool accepted;
    std::uint64_t frames = 0;
};

std::vector<OpenCase> openCases()
{
    // Some rows rest on arithmetic. Seven data bytes are two whole frames of 3 and one byte over.
    // A 3-byte chunk needs its pad byte skipped, or the next header is read one byte early. A size
    // of 0xffffffff plus its pad byte is 0 in 32 bits, so a walk in 32-bit numbers would take the
    // chunk for an empty one. A size of 13 with 9 bytes present runs past the end of the file.
    return {
        { "mono 24-bit", riffWave ({ monoFormat, fourFrames }), true, 4 },
        { "two frames, the fewest playable", riffWave ({ monoFormat, chunk ("data", samples24 ({ 1, 2 })) }), true, 2 },
        { "trailing partial frame ignored", riffWave ({ monoFormat, chunk ("data", Bytes (7, 1)) }), true, 2 },
        { "extensible format tag", riffWave ({ chunk ("fmt ", extensibleFmtBody ({ 0, 1, 44100, 24 })), fourFrames }), true, 4 },
        { "odd-sized chunk with its pad byte", riffWave ({ chunk ("junk", Bytes (3, 0xee)), monoFormat, fourFrames }), true, 4 },
        { "later fmt replaces an earlier one", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 24 })), monoFormat, fourFrames }), true, 4 },
        { "chunks after data are not read", riffWave ({ monoFormat, fourFrames, chunkWithSizeField ("LIST", 0xfffffff0, {}) }), true, 4 },
        { "stereo", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 24 })), fourFrames }), false },
        { "16-bit", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 44100, 16 })), fourFrames }), false },
        { "data before fmt", riffWave ({ fourFrames, monoFormat }), false },
        { "one frame", riffWave ({ monoFormat, chunk ("data", samples24 ({ 5 })) }), false },
        { "empty data chunk", riffWave ({ monoFormat, chunk ("data", {}), chunk ("pad0", Bytes (8, 0)) }), false },
        { "sample rate 0", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 0, 24 })), fourFrames }), false },
        { "fmt body too short",
          riffWave ({ chunk ("fmt ",
                             []
                             {
                                 auto body = fmtBody ({ 1, 1, 44100, 24 });
                                 // A plain format body has 16 bytes, the last two being the bits
                                 // per sample, so 14 bytes leave the depth unknown.
                                 body.resize (14);
                                 return body;
                             }()),
                      fourFrames }),
          false },
        { "no data chunk", riffWave ({ monoFormat, chunk ("junk", Bytes (30, 0)) }), false },
        { "truncated data chunk", riffWave ({ monoFormat, chunkWithSizeField ("data", 13, samples24 ({ 1, 2, 3 })) }), false },
        { "chunk size that overflows 32 bits", riffWave ({ monoFormat, chunkWithSizeField ("junk", 0xffffffff, Bytes (24, 0)), fourFrames }), false },
        { "data size that overflows 32 bits",
          riffWave ({ monoFormat, chunkWithSizeField ("data", 0xfffffffe, samples24 ({ 1, 2, 3, 4, 5, 6, 7, 8 })) }),
          false },
        { "not RIFF",
          []
          {
              auto f = riffWave ({ monoFormat, fourFrames });
              f[0] = 'X';
              return f;
          }(),
          false },
        { "not WAVE",
          []
          {
              auto f = riffWave ({ monoFormat, fourFrames });
              // Byte 8 is the first letter of the form type, after the 4-byte RIFF id and the
              // 4-byte size.
              f[8] = 'X';
              return f;
          }(),
          false },
        { "shorter than 44 bytes",
          []
          {
              auto f = riffWave ({ monoFormat, chunk ("data", samples24 ({ 1, 2 })) });
              // A plain header takes 12 + 24 + 8 = 44 bytes before the first sample, so 43 cannot
              // hold even that.
              f.resize (43);
              return f;
          }(),
          false },
        { "empty file", {}, false },
    };
}
} // namespace

TEST (SampleVoiceOpen, AcceptsOnlyMono24BitFilesWithTwoOrMoreFrames)
{
    TemporaryFolder folder;

    for (const auto& c : openCases())
    {
        const auto file = folder.child ("case.wav");
        ASSERT_TRUE (writeFile (file, c.file));

        // Lives for one pass, so the mapping is released before the next case overwrites the same
        // file.
        SampleVoice voice;
        EXPECT_EQ (voice.open (file, 44100.0), c.accepted) << c.name;

        if (c.accepted)
        {
            EXPECT_EQ (voice.frameCount, c.frames) << c.name;
            EXPECT_EQ (voice.position, 0.0) << c.name;
            ASSERT_NE (voice.mappedFile, nullptr);

            // The samples are read in place: data points into the mapping, at the "data" body.
            const auto* mapping = static_cast<const std::uint8_t*> (voice.mappedFile->getData());
            ASSERT_GE (voice.data, mapping) << c.name;
            // A frame takes 3 bytes. The end may equal the end of the mapping but not pass it.
            EXPECT_LE (voice.data + voice.frameCount * 3, mapping + voice.mappedFile->getSize()) << c.name;
            // The chunk id and its size, 4 bytes each, lie directly before the samples.
            EXPECT_EQ (std::memcmp (voice.data - 8, "data", 4), 0) << c.name;
        }
    }
}

TEST (SampleVoiceOpen, MissingFileIsRejected)
{
    TemporaryFolder folder;
    SampleVoice voice;
    EXPECT_FALSE (voice.open (folder.child ("absent.wav"), 44100.0));
}

TEST (SampleVoiceOpen, IncrementIsFileRateOverHostRate)
{
    TemporaryFolder folder;
    const auto file = folder.child ("rate.wav");
    ASSERT_TRUE (writeFile (file, mono24 ({ 0, 0, 0 }, 48000)));

    SampleVoice voice;
    ASSERT_TRUE (voice.open (file, 44100.0));
    EXPECT_DOUBLE_EQ (voice.increment, 48000.0 / 44100.0);

    // Opening again on the same voice replaces the earlier step with the one for the new host
    // rate.
    ASSERT_TRUE (voice.open (file, 96000.0));
    EXPECT_DOUBLE_EQ (voice.increment, 0.5);
}

// Full-scale 24-bit values, read sign-extended and scaled by 2^-23; linear
// interpolation between neighbouring frames; the voice ends on reaching the
// last frame, which is only heard through interpolation.
TEST (SampleVoicePlayback, InterpolatesAndEndsAtTheLastFrame)
{
    TemporaryFolder folder;
    // The values include both ends of the range. The last, -1, has all 24 bits set and would read
    // as 16777215 without sign extension.
    const std::vector<std::int32_t> frames { 0, 8388607, -8388608, 4194304, -1 };
    const auto value = [&] (size_t i) { return (float)frames[i] / 8388608.0f; };

    struct RateCase
    {
        std::uint32_t fileRate;
        double hostRate;
        std::vector<float> expected;
    };

    // The steps are 1, 0.5 and 2 frames per output sample. At 0.5 the positions run from 0 to 3.5,
    // eight samples, and the last one blends frames 3 and 4. At 2 they are 0 and 2, and the next
    // position, 4, is the last frame, which ends the voice.
    const std::vector<RateCase> cases {
        { 44100, 44100.0, { value (0), value (1), value (2), value (3) } },
        { 22050,
          44100.0,
          { value (0),
            0.5f * (value (0) + value (1)),
            value (1),
            0.5f * (value (1) + value (2)),
            value (2),
            0.5f * (value (2) + value (3)),
            value (3),
            0.5f * (value (3) + value (4)) } },
        { 88200, 44100.0, { value (0), value (2) } },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.child ("frames.wav");
        ASSERT_TRUE (writeFile (file, mono24 (frames, c.fileRate)));

        SampleVoice voice;
        ASSERT_TRUE (voice.open (file, c.hostRate));

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            ASSERT_FALSE (voice.hasEnded()) << c.fileRate << " sample " << i;
            EXPECT_FLOAT_EQ (voice.renderNextSample(), c.expected[i]) << c.fileRate << " sample " << i;
        }

        EXPECT_TRUE (voice.hasEnded()) << c.fileRate;
        // Rendering past the end is allowed and gives silence.
        EXPECT_EQ (voice.renderNextSample(), 0.0f);
    }
}

// Mapped files with random bytes, lengths and size fields: an accepted one
// always has its frames inside the mapping.
TEST (SampleVoiceOpen, MutatedFilesKeepPlaybackInsideTheMapping)
{
    TemporaryFolder folder;
    const auto original = riffWave ({ chunk ("junk", Bytes (3, 0xee)), monoFormat, fourFrames });
    // The fixed seed produces the same 400 files in every run, so a failure can be repeated.
    juce::Random random (0xfeed);
    const auto file = folder.child ("mutated.wav");

    for (int round = 0; round < 400; ++round)
    {
        auto bytes = original;
        // The limit is drawn afresh before each pass, so a file gets at least one edit and at most
        // three.
        for (int e = 0; e < 1 + random.nextInt (3); ++e)
        {
            const auto at = (size_t)random.nextInt ((int)bytes.size());
            // Half of the edits change a byte, with 0xff favoured because it turns size fields
            // into huge values. The others cut the file, or lengthen it with zero bytes if it was
            // cut before.
            if (random.nextBool())
                bytes[at] = (std::uint8_t) (random.nextBool() ? 0xff : random.nextInt (256));
            else
                bytes.resize ((size_t)random.nextInt ((int)original.size() + 1));
            // A further edit needs at least one byte to pick from. The empty file is still written
            // and opened.
            if (bytes.empty())
                break;
        }
        ASSERT_TRUE (writeFile (file, bytes));

        SampleVoice voice;
        if (voice.open (file, 44100.0))
        {
            const auto* mapping = static_cast<const std::uint8_t*> (voice.mappedFile->getData());
            // Both bounds are asserted before playing, so rendering never starts on frames outside
            // the mapping.
            ASSERT_GE (voice.frameCount, 2u);
            ASSERT_LE (voice.data + voice.frameCount * 3, mapping + voice.mappedFile->getSize());
            // Plays to the end so that the last frame is read as well. A damaged rate field
            // changes the number of steps: a rate of 1 takes 44100 samples per frame.
            while (!voice.hasEnded())
                voice.renderNextSample();
        }
    }
}
} // namespace dunmere
