/*
 * Builds small RIFF/WAVE recordings in memory and uses them to check how pick scrape samples are
 * read and played. The loading tests feed blobs to loadEmbeddedWav and compare the resulting
 * buffer and sample rate. The playing tests fill both samples through prepareWith, which prepares
 * the player last, then trigger, render one frame at a time and release. They compare each output
 * frame or slot field with values worked out here from the velocity gain, the envelope and the
 * position in the file. Most recordings hold one constant level, so a difference in the output
 * comes from gain, envelope or fade and not from the recording.
 */
#include "WavFixtures.h"
#include "samples/Samples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dunmere
{
using namespace wavfixtures;

namespace
{
constexpr std::int16_t level = 16384; // 0.5 of full scale

// The samples alternate left, right, so an even count gives whole frames. The format fields are
// tag 1 (PCM), two channels, the rate and 16 bits.
Bytes stereo16 (const std::vector<std::int16_t>& interleaved, std::uint32_t sampleRate = 44100)
{
    return riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, sampleRate, 16 })), chunk ("data", samples16 (interleaved)) });
}

// A stereo recording of `frames` frames, left at `level` and right at minus `level`.
Bytes constantStereo (int frames, std::uint32_t sampleRate = 44100)
{
    std::vector<std::int16_t> interleaved;
    for (int i = 0; i < frames; ++i)
    {
        interleaved.push_back (level);
        interleaved.push_back ((std::int16_t)-level);
    }
    return stereo16 (interleaved, sampleRate);
}

bool load (PickScrapeSample& sample, const Bytes& blob) { return sample.loadEmbeddedWav (blob.data(), (int)blob.size()); }

// One blob and what loading it must give. Rejected cases leave channels and frames at 0, so they
// also require that a refused blob leaves a fresh sample's buffer empty.
struct LoadCase
{
    const char* name;
    Bytes blob;
    bool accepted;
    int channels = 0;
    int frames = 0;
};

const Bytes stereoFormat = chunk ("fmt ", fmtBody ({ 1, 2, 44100, 16 }));
// Six 16-bit samples: three frames when the format says stereo, six when it says mono.
const Bytes threeFrames = chunk ("data", samples16 ({ 1, -1, 2, -2, 3, -3 }));

// Some sizes are chosen to the byte. Fourteen data bytes at 4 per stereo frame give 3 frames with
// 2 bytes left over. The truncated data chunk claims 40 bytes but holds 8. The size 0xfffffff8
// plus the 8-byte chunk header is exactly 2^32, so a 32-bit offset would wrap back to the start of
// the same chunk instead of passing the end. A truncated chunk rejects the blob even when a
// complete fmt and data came before it.
std::vector<LoadCase> loadCases()
{
    return {
        { "stereo", riffWave ({ stereoFormat, threeFrames }), true, 2, 3 },
        { "mono", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 44100, 16 })), threeFrames }), true, 1, 6 },
        { "data before fmt", riffWave ({ threeFrames, stereoFormat }), true, 2, 3 },
        { "odd-sized chunk with pad byte", riffWave ({ chunk ("LIST", Bytes (5, 7)), stereoFormat, threeFrames }), true, 2, 3 },
        { "trailing partial frame ignored", riffWave ({ stereoFormat, chunk ("data", Bytes (14, 0)) }), true, 2, 3 },
        { "later data replaces earlier", riffWave ({ stereoFormat, threeFrames, chunk ("data", samples16 ({ 1, 1 })) }), true, 2, 1 },
        { "format tag 3", riffWave ({ chunk ("fmt ", fmtBody ({ 3, 2, 44100, 16 })), threeFrames }), false },
        { "extensible tag", riffWave ({ chunk ("fmt ", extensibleFmtBody ({ 0, 2, 44100, 16 })), threeFrames }), false },
        { "three channels", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 3, 44100, 16 })), threeFrames }), false },
        { "24-bit", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 24 })), threeFrames }), false },
        { "sample rate 0", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 0, 16 })), threeFrames }), false },
        { "block align that disagrees", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 16, 2 })), threeFrames }), false },
        { "no fmt", riffWave ({ threeFrames }), false },
        { "no data", riffWave ({ stereoFormat }), false },
        { "data shorter than a frame", riffWave ({ stereoFormat, chunk ("data", samples16 ({ 1 })) }), false },
        { "truncated chunk", riffWave ({ stereoFormat, chunkWithSizeField ("data", 40, samples16 ({ 1, 2, 3, 4 })) }), false },
        { "truncated chunk after data", riffWave ({ stereoFormat, threeFrames, chunkWithSizeField ("junk", 9, Bytes (4, 0)) }), false },
        { "size that overflows 32 bits", riffWave ({ stereoFormat, chunkWithSizeField ("junk", 0xfffffff8, Bytes (8, 0)), threeFrames }), false },
        { "not RIFF",
          []
          {
              auto b = riffWave ({ stereoFormat, threeFrames });
              b[1] = 'X';
              return b;
          }(),
          false },
        { "not WAVE",
          []
          {
              auto b = riffWave ({ stereoFormat, threeFrames });
              // Bytes 8 to 11 hold the WAVE tag, so this spoils its last letter and leaves the
              // chunks intact.
              b[11] = 'X';
              return b;
          }(),
          false },
        { "shorter than 20 bytes", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0 }, false },
        { "shorter than a RIFF header", Bytes { 'R', 'I', 'F', 'F' }, false },
    };
}

// A player whose two samples hold these recordings instead of the embedded ones.
void prepareWith (PickScrapePlayer& player, const Bytes& shortBlob, const Bytes& longBlob, double hostRate = 44100.0)
{
    // The ASSERT macros return from the function they stand in, which must therefore be void. Both
    // samples are filled before prepare runs.
    ASSERT_TRUE (load (player.sample (PickScrapeKind::shortScrape), shortBlob));
    ASSERT_TRUE (load (player.sample (PickScrapeKind::longScrape), longBlob));
    player.prepare (hostRate);
}

// The output starts at 99 so that a frame left unwritten cannot pass for silence, and one that is
// added to instead of overwritten shows up as well.
std::pair<float, float> nextFrame (PickScrapePlayer& player)
{
    float out[2] { 99.0f, 99.0f };
    player.renderNextFrame (out);
    return { out[0], out[1] };
}

// The expected gain for velocities from 0 to 1: 0.82 at 0, 0.82 + 0.28 * 0.5 = 0.96 at 0.25, and
// 1.10 at 1. It does not clamp, so callers must stay within that range.
float gainFor (float velocity) { return 0.82f + 0.28f * std::sqrt (velocity); }
} // namespace

TEST (PickScrapeLoad, ReadsOnlySixteenBitPcmWithOneOrTwoChannels)
{
    for (const auto& c : loadCases())
    {
        PickScrapeSample sample;
        EXPECT_EQ (load (sample, c.blob), c.accepted) << c.name;
        EXPECT_EQ (sample.buffer.getNumChannels(), c.channels) << c.name;
        EXPECT_EQ (sample.buffer.getNumSamples(), c.frames) << c.name;
    }

    PickScrapeSample sample;
    // A null pointer must be refused even when the size claims there are bytes behind it.
    EXPECT_FALSE (sample.loadEmbeddedWav (nullptr, 100));
}

TEST (PickScrapeLoad, ConvertsSamplesAndKeepsTheOldContentOnFailure)
{
    PickScrapeSample sample;
    ASSERT_TRUE (load (sample, stereo16 ({ 32767, -32768, 16384, -1 }, 22050)));

    EXPECT_EQ (sample.sampleRate, 22050.0);
    // Samples are divided by 32768, so the most negative value reaches exactly -1 while the most
    // positive stays one step below 1.
    EXPECT_FLOAT_EQ (sample.buffer.getSample (0, 0), 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ (sample.buffer.getSample (1, 0), -1.0f);
    EXPECT_FLOAT_EQ (sample.buffer.getSample (0, 1), 0.5f);
    EXPECT_FLOAT_EQ (sample.buffer.getSample (1, 1), -1.0f / 32768.0f);
    EXPECT_TRUE (sample.isLoaded());

    // Only the WAVE tag is wrong here. The format and data are valid and differ from the loaded
    // ones, so a reader that stored the rate or samples before finishing its checks would be
    // caught.
    auto broken = stereo16 ({ 1, 2, 3, 4 }, 48000);
    broken[8] = 'w';
    EXPECT_FALSE (load (sample, broken));
    EXPECT_EQ (sample.sampleRate, 22050.0);
    EXPECT_FLOAT_EQ (sample.buffer.getSample (0, 1), 0.5f);

    PickScrapeSample oneFrame;
    // One frame is accepted by the reader, yet isLoaded stays false: playback ends at position N -
    // 1, which is 0 here, so there would be nothing to play.
    ASSERT_TRUE (load (oneFrame, stereo16 ({ 1, 2 })));
    EXPECT_FALSE (oneFrame.isLoaded());
}

TEST (PickScrapePlayer, StopFadeIsFourMillisecondsOfHostSamples)
{
    // Four milliseconds at 44.1 kHz is 176.4 samples, cut to 176. Rates under 8000, including 0,
    // count as 8000 and give 32.
    const std::vector<std::pair<double, int>> fades { { 44100.0, 176 }, { 48000.0, 192 }, { 96000.0, 384 }, { 8000.0, 32 }, { 4000.0, 32 }, { 0.0, 32 } };

    for (const auto& [hostRate, expected] : fades)
    {
        PickScrapePlayer player;
        prepareWith (player, constantStereo (20000), constantStereo (20000), hostRate);
        EXPECT_EQ (player.stopFadeLength(), expected) << hostRate;

        // The release fades linearly from full level and the slot ends exactly
        // that many output samples later.
        player.trigger (PickScrapeKind::shortScrape, 1.0f);
        // The fade must be measured at full level, so the attack has to be over first. It lasts
        // 154.35 file frames, and even at 96 kHz, where each output sample advances 0.459 file
        // frames, 400 samples reach position 183. The 20000 frames keep the closing ramp far away
        // at the lowest rate too.
        for (int i = 0; i < 400; ++i)
            nextFrame (player);

        player.release (PickScrapeKind::shortScrape);
        for (int i = 0; i < expected; ++i)
        {
            const auto [left, right] = nextFrame (player);
            // The first sample after the release is still at full level and the last is at 1 /
            // expected, so zero is never rendered as part of the fade.
            const auto fade = (float)(expected - i) / (float)expected;
            ASSERT_NEAR (left, 0.5f * gainFor (1.0f) * fade, 1e-5f) << hostRate << " sample " << i;
            ASSERT_NEAR (right, -left, 1e-6f);
        }

        // The slot is already cleared by the call that renders the last faded sample, without
        // needing one more.
        EXPECT_FALSE (player.slot (0).active) << hostRate;
        EXPECT_EQ (nextFrame (player).first, 0.0f);
    }
}

TEST (PickScrapePlayer, HostRateBelow8000IsTreatedAs8000)
{
    PickScrapePlayer player;
    prepareWith (player, constantStereo (1000), constantStereo (1000), 4000.0);
    player.trigger (PickScrapeKind::longScrape, 0.5f);
    nextFrame (player);
    // Positions count file frames, so one output sample advances by 44100 / 8000 = 5.5125. Using
    // the given rate of 4000 would advance 11.025.
    EXPECT_DOUBLE_EQ (player.slot (0).position, 44100.0 / 8000.0);
}

TEST (PickScrapePlayer, TriggersAlternateSlotsAndCutOffTheOlderOne)
{
    PickScrapePlayer player;
    prepareWith (player, constantStereo (5000), constantStereo (5000));
    const auto& shortSample = player.sample (PickScrapeKind::shortScrape);
    const auto& longSample = player.sample (PickScrapeKind::longScrape);

    player.trigger (PickScrapeKind::shortScrape, 1.0f);
    EXPECT_EQ (player.nextSlotIndex(), 1);
    // With equal rates this moves 300 file frames, past the 154-frame attack. The later checks
    // reach at most frame 601 of 5000, well before the closing ramp.
    for (int i = 0; i < 300; ++i)
        nextFrame (player);

    player.trigger (PickScrapeKind::longScrape, 0.25f);
    EXPECT_EQ (player.nextSlotIndex(), 0);
    for (int i = 0; i < 300; ++i)
        nextFrame (player);

    // Both sound past their attacks: the mix is the sum of two gains.
    EXPECT_NEAR (nextFrame (player).first, 0.5f * (gainFor (1.0f) + gainFor (0.25f)), 1e-5f);

    // Velocity 0 still starts a scrape, at the lowest gain of 0.82. The index has come round to
    // slot 0, so the first scrape is replaced although it is still sounding.
    player.trigger (PickScrapeKind::shortScrape, 0.0f);
    EXPECT_EQ (player.slot (0).sample, &shortSample);
    EXPECT_EQ (player.slot (0).position, 0.0);
    EXPECT_FLOAT_EQ (player.slot (0).gain, 0.82f);
    EXPECT_EQ (player.slot (1).sample, &longSample);
    // The 300 frames of the loop plus the one rendered for the mix check. The step is exactly 1 at
    // equal rates, so the position can be compared exactly.
    EXPECT_EQ (player.slot (1).position, 301.0);

    // The cut-off slot restarts at silence: only the long scrape is heard.
    EXPECT_NEAR (nextFrame (player).first, 0.5f * gainFor (0.25f), 1e-5f);

    player.reset();
    EXPECT_EQ (player.nextSlotIndex(), 0);
    EXPECT_FALSE (player.slot (0).active);
    EXPECT_FALSE (player.slot (1).active);
}

TEST (PickScrapePlayer, SameKindTwiceOverlapsAndReleaseTouchesOnlyItsKind)
{
    PickScrapePlayer player;
    prepareWith (player, constantStereo (5000), constantStereo (5000));

    player.trigger (PickScrapeKind::longScrape, 1.0f);
    // A second trigger of the same kind takes the other slot instead of restarting the first.
    player.trigger (PickScrapeKind::longScrape, 0.5f);
    EXPECT_TRUE (player.slot (0).active);
    EXPECT_TRUE (player.slot (1).active);

    // Neither slot plays this kind, so no fade may start. A fadeRemaining of 0 means that no
    // release is running.
    player.release (PickScrapeKind::shortScrape);
    EXPECT_EQ (player.slot (0).fadeRemaining, 0);
    EXPECT_EQ (player.slot (1).fadeRemaining, 0);

    player.trigger (PickScrapeKind::shortScrape, 1.0f); // replaces slot 0
    player.release (PickScrapeKind::longScrape);
    EXPECT_EQ (player.slot (0).fadeRemaining, 0);
    EXPECT_EQ (player.slot (1).fadeRemaining, 176);

    // A second release restarts a running fade from full level.
    for (int i = 0; i < 50; ++i)
        nextFrame (player);
    // 176 less the 50 frames just rendered.
    EXPECT_EQ (player.slot (1).fadeRemaining, 126);
    player.release (PickScrapeKind::longScrape);
    EXPECT_EQ (player.slot (1).fadeRemaining, 176);
    EXPECT_EQ (player.slot (1).fadeLength, 176);
}

TEST (PickScrapePlayer, GainFollowsTheSquareRootOfVelocity)
{
    PickScrapePlayer player;
    prepareWith (player, constantStereo (100), constantStereo (100));

    // Velocities outside 0 to 1 are clamped first: 2 gives the gain of 1, and -1 gives that of 0.
    // The lowest nonzero MIDI velocity, 1 / 127, has a root of about 0.0887 and so gives 0.8448.
    const std::vector<std::pair<float, float>> gains { { 1.0f, 1.10f }, { 1.0f / 127.0f, 0.8448f }, { 0.25f, 0.96f }, { 2.0f, 1.10f }, { -1.0f, 0.82f } };
    for (const auto& [velocity, gain] : gains)
    {
        player.trigger (PickScrapeKind::shortScrape, velocity);
        // Triggers alternate between two slots, so the one just started is the one that is not
        // next.
        EXPECT_NEAR (player.slot (1 - player.nextSlotIndex()).gain, gain, 1e-4f) << velocity;
    }
}

// A constant recording shows the envelope itself: a quarter sine over the
// first 3.5 ms of the file, full level, a quarter sine over its last 12 ms,
// and the end as soon as the position reaches N - 1.
TEST (PickScrapePlayer, EnvelopeRampsInFileFramesAndTheEndAtTheLastFrame)
{
    struct EnvelopeCase
    {
        std::uint32_t fileRate;
        double hostRate;
    };

    // Differing file and host rates show that the ramps are measured in file frames. At 22050 in a
    // 44100 host the attack is 77.175 file frames, or about 154 output samples. The steps of 1 and
    // 0.5 are exact in binary, so p gathers no rounding error.
    for (const auto& c : { EnvelopeCase { 44100, 44100.0 }, EnvelopeCase { 22050, 44100.0 }, EnvelopeCase { 48000, 96000.0 } })
    {
        constexpr int frames = 2000;
        PickScrapePlayer player;
        prepareWith (player, constantStereo (frames, c.fileRate), constantStereo (10), c.hostRate);
        player.trigger (PickScrapeKind::shortScrape, 1.0f);

        const auto attack = c.fileRate * 0.0035;
        const auto tail = c.fileRate * 0.012;
        const auto step = c.fileRate / c.hostRate;
        int rendered = 0;

        for (double p = 0.0; p < frames - 1; p += step, ++rendered)
        {
            auto envelope = p < attack ? std::sin (p / attack * juce::MathConstants<double>::halfPi) : 1.0;
            // The closing ramp multiplies the attack instead of replacing it, which matters for
            // recordings short enough for the two to overlap. At 44.1 kHz it begins at position
            // 1471, where 529 frames remain of the 529.2 it covers.
            if (frames - p < tail)
                envelope *= std::sin ((frames - p) / tail * juce::MathConstants<double>::halfPi);

            const auto [left, right] = nextFrame (player);
            ASSERT_NEAR (left, 0.5 * 1.1 * envelope, 2e-5) << c.fileRate << " position " << p;
            ASSERT_NEAR (right, -left, 1e-6f);
        }

        // At N - 1 the slot adds nothing more and is cleared.
        EXPECT_EQ (rendered, (int)std::ceil ((frames - 1) / step)) << c.fileRate;
        EXPECT_EQ (nextFrame (player), std::make_pair (0.0f, 0.0f));
        EXPECT_FALSE (player.slot (0).active) << c.fileRate;
    }
}

TEST (PickScrapePlayer, MonoRecordingSoundsOnBothSidesAndInterpolates)
{
    PickScrapePlayer player;
    const auto mono = riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 22050, 16 })), chunk ("data", samples16 ({ 0, 8192, -8192, 16384, 0 })) });
    prepareWith (player, mono, constantStereo (10));

    // At 22.05 kHz a 3.5 ms attack is 77 frames: these first frames are
    // inside it, so the envelope is part of the expected value.
    const auto envelopeAt = [] (double p) { return std::sin (p / (22050.0 * 0.0035) * juce::MathConstants<double>::halfPi); };
    // The closing ramp covers 264.6 frames but the recording has 5, so it applies from the first
    // frame together with the attack.
    const auto tailAt = [] (double p) { return std::sin ((5.0 - p) / (22050.0 * 0.012) * juce::MathConstants<double>::halfPi); };
    // The step is 0.5, so every second value lies halfway between two samples: at 2.5 it is (-0.25
    // + 0.5) / 2 = 0.125. The list stops at 3.5 because the next position, 4.0, is N - 1 and ends
    // the slot.
    const std::vector<std::pair<double, double>> positionAndValue { { 0.0, 0.0 },   { 0.5, 0.125 }, { 1.0, 0.25 }, { 1.5, 0.0 },
                                                                    { 2.0, -0.25 }, { 2.5, 0.125 }, { 3.0, 0.5 },  { 3.5, 0.25 } };

    player.trigger (PickScrapeKind::shortScrape, 1.0f);
    for (const auto& [p, value] : positionAndValue)
    {
        const auto [left, right] = nextFrame (player);
        EXPECT_NEAR (left, value * 1.1 * envelopeAt (p) * tailAt (p), 1e-5) << p;
        EXPECT_EQ (left, right) << p;
    }
    EXPECT_EQ (nextFrame (player), std::make_pair (0.0f, 0.0f));
    EXPECT_FALSE (player.slot (0).active);
}

TEST (PickScrapePlayer, UnloadedRecordingDoesNothing)
{
    PickScrapePlayer player;
    ASSERT_TRUE (load (player.sample (PickScrapeKind::shortScrape), constantStereo (1))); // loaded but too short to count
    ASSERT_TRUE (load (player.sample (PickScrapeKind::longScrape), constantStereo (100)));
    player.reset();

    player.trigger (PickScrapeKind::shortScrape, 1.0f);
    EXPECT_FALSE (player.slot (0).active);
    // An ignored trigger must not use up a turn either, so the next slot stays 0.
    EXPECT_EQ (player.nextSlotIndex(), 0);
    EXPECT_EQ (nextFrame (player), std::make_pair (0.0f, 0.0f));
}

// Blobs with random bytes, lengths and size fields: whatever they claim, the
// reader stays inside them (the sanitizer build checks every read) and never
// accepts one that breaks its rules.
TEST (PickScrapeLoad, MutatedBlobsAreReadSafely)
{
    const auto original = riffWave ({ chunk ("LIST", Bytes (5, 7)), stereoFormat, threeFrames });
    // A fixed seed repeats the same edits on each run, so a failing round can be reproduced.
    juce::Random random (0x5eed);

    for (int round = 0; round < 3000; ++round)
    {
        auto blob = original;
        const auto edits = 1 + random.nextInt (4);
        for (int e = 0; e < edits; ++e)
        {
            const auto at = (size_t)random.nextInt ((int)blob.size());
            switch (random.nextInt (3))
            {
            case 0:
                blob[at] = (std::uint8_t)random.nextInt (256);
                break;
            case 1:
                // The new length runs from 0 to the original size. After an earlier cut this can
                // also grow the blob again, with zeros in place of the lost bytes.
                blob.resize ((size_t)random.nextInt ((int)original.size() + 1));
                break;
            default:
                // A size field anywhere, often an extreme one.
                for (int b = 0; b < 4 && at + (size_t)b < blob.size(); ++b)
                    blob[at + (size_t)b] = (std::uint8_t) (random.nextBool() ? 0xff : random.nextInt (256));
            }
            // Picking a position needs at least one byte, so an empty blob takes no further edits.
            // It still goes to the reader below.
            if (blob.empty())
                break;
        }

        // An exact-size copy, so any read past the end leaves the allocation.
        std::vector<std::uint8_t> exact (blob.begin(), blob.end());
        PickScrapeSample sample;
        if (sample.loadEmbeddedWav (exact.data(), (int)exact.size()))
        {
            // Most rounds may be rejected or accepted freely; only an accepted blob has rules to
            // meet. It must have one or two channels, and its samples at 2 bytes each cannot need
            // more bytes than the blob holds.
            ASSERT_GE (sample.buffer.getNumChannels(), 1);
            ASSERT_LE (sample.buffer.getNumChannels(), 2);
            ASSERT_LE ((size_t)(sample.buffer.getNumSamples() * sample.buffer.getNumChannels() * 2), exact.size());
        }
    }
}
} // namespace dunmere
