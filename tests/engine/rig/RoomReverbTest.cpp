// The rig's room on its own, on every processor the engine builds for: how
// a stream is cut into runs changes no sample, and the tail falls as fast
// as the room says it does.
#include "engine/rig/RoomReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dunmere
{
namespace
{
constexpr RoomReverb::Parameters largeRoom { 0.9f, 0.2f, 0.5f, 0.3f, 0.8f, false };
constexpr RoomReverb::Parameters smallDullRoom { 0.2f, 0.9f, 0.7f, 0.1f, 1.0f, false };

struct Stereo
{
    std::vector<float> left, right;
};

// A burst of noise, different on each side, then silence.
Stereo burstThenSilence (double rate, double burstSeconds, double seconds)
{
    Stereo out { std::vector<float> ((size_t)(seconds * rate), 0.0f), std::vector<float> ((size_t)(seconds * rate), 0.0f) };
    std::uint32_t seed = 2024u;
    for (size_t n = 0; n < (size_t)(burstSeconds * rate); ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        out.left[n] = 0.5f * ((float)(seed >> 8) / 8388608.0f - 1.0f);
        seed = seed * 1664525u + 1013904223u;
        out.right[n] = 0.5f * ((float)(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// The stream through a room in runs of the given length; the parameters
// change at the run that starts at changeAt.
Stereo throughRoom (Stereo signal, double rate, int run, int changeAt)
{
    RoomReverb room;
    room.prepare (rate, run);
    room.setParameters (largeRoom);
    const auto length = (int)signal.left.size();
    for (int start = 0; start < length; start += run)
    {
        if (start == changeAt)
            room.setParameters (smallDullRoom);
        room.process (signal.left.data() + start, signal.right.data() + start, std::min (run, length - start));
    }
    return signal;
}

TEST (RoomReverb, HowTheStreamIsCutChangesNoSample)
{
    // A run of one sample is the room worked sample by sample; longer runs
    // go through whole pieces (4096 is cut at the shortest line). The
    // parameters change while the room still rings, on a boundary of every cut.
    constexpr int changeAt = 17 * 4096;
    for (const auto rate : { 22050.0, 44100.0, 96000.0 })
    {
        const auto input = burstThenSilence (rate, 0.1, changeAt / rate + 0.5);
        const auto bySample = throughRoom (input, rate, 1, changeAt);
        for (const auto run : { 17, 64, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, runs of " << run);
            const auto cut = throughRoom (input, rate, run, changeAt);
            EXPECT_EQ (cut.left, bySample.left);
            EXPECT_EQ (cut.right, bySample.right);
        }
    }
}

double rmsOver (const Stereo& s, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t n = from; n < from + count; ++n)
        sum += (double)s.left[n] * s.left[n] + (double)s.right[n] * s.right[n];
    return std::sqrt (sum / (double)(2 * count));
}

TEST (RoomReverb, TailFallsWithinTheTimeTheRoomGivesAndHoldsWhenFrozen)
{
    constexpr double rate = 48000.0;
    constexpr double burstSeconds = 0.1;
    constexpr double fallDecibels = 60.0;
    const auto window = (size_t)(0.05 * rate);
    for (const auto& parameters : { largeRoom, smallDullRoom })
    {
        auto wetOnly = parameters;
        wetOnly.dryLevel = 0.0f;
        RoomReverb room;
        room.prepare (rate, 512);
        room.setParameters (wetOnly);
        const auto fallSeconds = room.secondsToFall (fallDecibels);
        ASSERT_TRUE (std::isfinite (fallSeconds));
        auto signal = burstThenSilence (rate, burstSeconds, burstSeconds + fallSeconds + 0.1);
        for (size_t start = 0; start < signal.left.size(); start += 512)
            room.process (signal.left.data() + start, signal.right.data() + start, (int)std::min<size_t> (512, signal.left.size() - start));

        const auto atBurstEnd = rmsOver (signal, (size_t)(burstSeconds * rate) - window, window);
        const auto afterFall = rmsOver (signal, (size_t)((burstSeconds + fallSeconds) * rate), window);
        EXPECT_LT (20.0 * std::log10 (afterFall / atBurstEnd), -fallDecibels) << "room size " << parameters.roomSize;
    }

    // Frozen, the room neither takes in nor loses: its sound holds.
    RoomReverb room;
    room.prepare (rate, 512);
    room.setParameters (largeRoom);
    auto signal = burstThenSilence (rate, burstSeconds, 3.0);
    constexpr size_t freezeAt = 9 * 512; // near the burst's end
    for (size_t start = 0; start < signal.left.size(); start += 512)
    {
        if (start == freezeAt)
            room.setParameters ({ largeRoom.roomSize, largeRoom.damping, largeRoom.wetLevel, 0.0f, largeRoom.width, true });
        room.process (signal.left.data() + start, signal.right.data() + start, (int)std::min<size_t> (512, signal.left.size() - start));
    }
    EXPECT_FALSE (std::isfinite (room.secondsToFall (fallDecibels)));
    const auto early = rmsOver (signal, (size_t)(0.5 * rate), window);
    const auto late = rmsOver (signal, signal.left.size() - window, window);
    EXPECT_GT (early, 1.0e-3);
    EXPECT_NEAR (20.0 * std::log10 (late / early), 0.0, 1.0);
}
} // namespace
} // namespace dunmere
