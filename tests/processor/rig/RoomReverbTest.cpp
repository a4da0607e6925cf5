// The rig's room against the framework's reverb it stands in for: the same
// noise burst and silence through both, across room settings, rates, run
// lengths and changes mid-stream, agree to float rounding.
#include "engine/rig/RoomReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace dunmere
{
namespace
{
// Both reverbs are fed from this one set of knobs, through ours and framework below. The cases
// fill it by position, so the order size, damping, wet, dry, width has to stay as it is.
struct RoomSetting
{
    float size, damping, wet, dry, width;
    bool freeze = false;
};

struct RoomCase
{
    const char* what;
    double rate;
    // Samples handed over per process call, and also the block size given to prepare. The last run
    // of a stream may be shorter.
    int run;
    RoomSetting first;
    std::optional<RoomSetting> later = std::nullopt; // from 0.1 s on, at the next run's start
};

RoomReverb::Parameters ours (const RoomSetting& s) { return { s.size, s.damping, s.wet, s.dry, s.width, s.freeze }; }

// The framework takes its freeze as a float and counts values above one half as frozen, so the
// flag becomes 1 or 0.
juce::Reverb::Parameters framework (const RoomSetting& s) { return { s.size, s.damping, s.wet, s.dry, s.width, s.freeze ? 1.0f : 0.0f }; }

// The change falls inside the burst and the burst ends a full second before the stream does. At 48
// kHz that is a change from sample 4800, noise up to 9600 and a tail up to 57600.
constexpr double burstSeconds = 0.2;
constexpr double streamSeconds = 1.2;
constexpr double changeSeconds = 0.1;

// Independent uniform noise on each side for the burst, then silence.
std::vector<float> burstThenSilence (double rate, std::uint32_t seed)
{
    std::vector<float> out ((size_t)(streamSeconds * rate), 0.0f);
    for (size_t n = 0; n < (size_t)(burstSeconds * rate); ++n)
    {
        // The unsigned product wraps modulo 2^32, which is well defined, so a seed gives the same
        // noise on every platform.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly. They run from 0 to 16777215, so the quotient lies
        // from 0 to just under 2 and the result within half of full scale: 4194304 gives 0.5 - 1 =
        // -0.5, halved to -0.25.
        out[n] = 0.5f * ((float)(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// One level for both channels together, hence the 2 in the divisor. It needs from to be below the
// length, and b to be at least as long as a.
double rms (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    double sum = 0.0;
    for (size_t n = from; n < a.size(); ++n)
        sum += (double)a[n] * a[n] + (double)b[n] * b[n];
    return std::sqrt (sum / (double)(2 * (a.size() - from)));
}

double rmsOfDifference (const std::vector<float>& a, const std::vector<float>& b, const std::vector<float>& c, const std::vector<float>& d, size_t from)
{
    double sum = 0.0;
    // Widening to double before subtracting keeps the measurement from adding float rounding of
    // its own to the tiny differences it looks for.
    for (size_t n = from; n < a.size(); ++n)
        sum += ((double)a[n] - c[n]) * ((double)a[n] - c[n]) + ((double)b[n] - d[n]) * ((double)b[n] - d[n]);
    return std::sqrt (sum / (double)(2 * (a.size() - from)));
}

class RoomAgainstTheFrameworksReverb : public ::testing::TestWithParam<RoomCase>
{
};

TEST_P (RoomAgainstTheFrameworksReverb, AgreesToFloatRoundingThroughBurstAndTail)
{
    const auto& c = GetParam();
    auto left = burstThenSilence (c.rate, 12345u);
    auto right = burstThenSilence (c.rate, 987654u);
    // Both reverbs work in place, so the reference needs its copies before the first run is
    // processed.
    auto referenceLeft = left;
    auto referenceRight = right;
    const auto length = (int)left.size();

    RoomReverb room;
    room.prepare (c.rate, c.run);
    room.setParameters (ours (c.first));
    juce::Reverb reference;
    reference.setSampleRate (c.rate);
    reference.setParameters (framework (c.first));

    for (int start = 0; start < length; start += c.run)
    {
        // 57600 samples in runs of 512 end with a run of 256.
        const auto n = std::min (c.run, length - start);
        // The rig hands its settings over before every run, changed or not.
        const auto& setting = c.later && start >= (int)(changeSeconds * c.rate) ? *c.later : c.first;
        room.setParameters (ours (setting));
        reference.setParameters (framework (setting));
        room.process (left.data() + start, right.data() + start, n);
        reference.processStereo (referenceLeft.data() + start, referenceRight.data() + start, n);
    }

    const auto tailStart = (size_t)(burstSeconds * c.rate);
    const auto level = rms (left, right, 0);
    const auto tailLevel = rms (left, right, tailStart);
    // Two silent reverbs would agree perfectly, so the comparison means something only if the room
    // is heard. This also keeps the tail level out of a division by zero below.
    ASSERT_GT (tailLevel, 1.0e-4) << "the room should ring after the burst";
    const auto wholeDifference = rmsOfDifference (left, right, referenceLeft, referenceRight, 0);
    const auto tailDifference = rmsOfDifference (left, right, referenceLeft, referenceRight, tailStart);
    // A difference of exactly zero has no logarithm, so it is reported in words.
    if (wholeDifference < std::numeric_limits<double>::min())
        std::printf ("room %-34s %6.0f Hz run %4d: identical sample for sample\n", c.what, c.rate, c.run);
    else
        std::printf ("room %-34s %6.0f Hz run %4d: difference %6.1f dB (whole), %6.1f dB (tail) below the output\n",
                     c.what,
                     c.rate,
                     c.run,
                     20.0 * std::log10 (wholeDifference / level),
                     20.0 * std::log10 (tailDifference / tailLevel));
    EXPECT_LT (wholeDifference, level * 1.0e-5); // 100 dB
    // The tail is held to its own, lower level: an error in the decay could vanish against the
    // loud burst in the figure for the whole stream.
    EXPECT_LT (tailDifference, tailLevel * 1.0e-5);
}

// The rig maps its mix m to wet m / 2 and dry (1 - m) / 2 at full width.
INSTANTIATE_TEST_SUITE_P (
    Rooms,
    RoomAgainstTheFrameworksReverb,
    ::testing::Values (RoomCase { "rig defaults", 48000.0, 512, { 0.45f, 0.5f, 0.075f, 0.425f, 1.0f } },
                       RoomCase { "small room, half damped", 48000.0, 64, { 0.1f, 0.5f, 0.33f, 0.4f, 1.0f } },
                       RoomCase { "large room, undamped", 44100.0, 17, { 1.0f, 0.0f, 0.5f, 0.0f, 1.0f } },
                       RoomCase { "fully damped", 96000.0, 333, { 0.5f, 1.0f, 0.6f, 0.2f, 1.0f } },
                       RoomCase { "wet only, sides mixed", 48000.0, 4096, { 0.7f, 0.5f, 1.0f, 0.0f, 0.0f } },
                       RoomCase { "narrow and drier, sample by sample", 44100.0, 1, { 0.4f, 0.3f, 0.2f, 0.7f, 0.3f } },
                       RoomCase { "lowest rate, runs over the piece", 22050.0, 333, { 0.8f, 0.2f, 0.5f, 0.1f, 0.8f } },
                       RoomCase { "highest rate, long runs", 192000.0, 4096, { 0.6f, 0.6f, 0.5f, 0.1f, 1.0f } },
                       RoomCase { "every knob moves mid-burst", 48000.0, 100, { 0.2f, 0.8f, 0.2f, 0.5f, 1.0f }, RoomSetting { 0.9f, 0.1f, 0.6f, 0.1f, 0.5f } },
                       RoomCase { "frozen mid-burst", 48000.0, 256, { 0.5f, 0.5f, 0.5f, 0.1f, 1.0f }, RoomSetting { 0.5f, 0.5f, 0.5f, 0.1f, 1.0f, true } },
                       RoomCase { "thawed mid-burst", 44100.0, 333, { 0.5f, 0.5f, 0.5f, 0.1f, 1.0f, true }, RoomSetting { 0.3f, 0.7f, 0.5f, 0.1f, 1.0f } }));
} // namespace
} // namespace dunmere
