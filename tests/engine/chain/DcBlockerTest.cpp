/*
 * Feeds short signals through a DcBlocker and checks the output against the closed-form recurrence
 * y = x - x[n-1] + 0.995 y[n-1]. The helper wraps a vector as a mono StageRun, and the blocker
 * passed in keeps its memory between calls, so the tests can split a signal over several runs.
 * Checks on zeros and on split runs compare bit patterns, because float equality treats 0.0 and
 * -0.0 as the same.
 */
#include "engine/chain/DcBlocker.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace dunmere
{
namespace
{
// Takes the signal by value because process works in place: the caller's vector stays as it was
// and the filtered copy comes back.
std::vector<float> blocked (DcBlocker& blocker, std::vector<float> signal)
{
    StageRun run { .mono = signal.data(), .left = nullptr, .right = nullptr, .length = (int)signal.size(), .stereoSounding = false };
    blocker.process (run);
    return signal;
}
} // namespace

TEST (DcBlocker, RemovesAConstantOffsetWithPole0995)
{
    DcBlocker blocker;
    EXPECT_FLOAT_EQ (blocked (blocker, { 1.0f })[0], 1.0f);
    float y = 1.0f;
    for (int n = 1; n <= 2000; ++n)
    {
        // A one-sample run per step, so the decay appears only if the blocker carries its last
        // input and output from run to run. With the input held at 1, x - x[n-1] is 0 and y
        // shrinks by 0.995 each time: 0.995, 0.990025, and about 4.4e-5 after 2000 steps.
        y = blocked (blocker, { 1.0f })[0];
        ASSERT_NEAR (y, std::pow (0.995f, (float)n), 1e-4f) << n;
    }
    EXPECT_LT (std::abs (y), 1e-4f);
}

// The gain of y = x - x[n-1] + p y[n-1] at angular frequency w is
// |1 - e^-jw| / |1 - p e^-jw|: about -0.04 dB at 100 Hz, -3 dB near 38 Hz.
TEST (DcBlocker, SineGainFollowsTheOnePoleHighPassResponse)
{
    constexpr double sampleRate = 48000.0;
    for (double hz : { 10.0, 38.0, 100.0, 1000.0, 12000.0 })
    {
        const auto w = 2.0 * std::numbers::pi * hz / sampleRate;
        const auto z = std::polar (1.0, -w);
        const auto expected = std::abs (1.0 - z) / std::abs (1.0 - 0.995 * z);

        DcBlocker blocker;
        std::vector<float> sine (96000);
        for (size_t n = 0; n < sine.size(); ++n)
            sine[n] = (float)std::sin (w * (double)n);
        const auto out = blocked (blocker, sine);

        // Amplitude over the last second, once the start has died away.
        double inPower = 0.0, outPower = 0.0;
        // One second holds a whole number of cycles of these frequencies, so the power ratio does
        // not depend on the output's phase shift.
        for (size_t n = 48000; n < sine.size(); ++n)
        {
            inPower += (double)sine[n] * sine[n];
            outPower += (double)out[n] * out[n];
        }
        EXPECT_NEAR (std::sqrt (outPower / inPower), expected, 2e-3) << hz << " Hz";
    }
}

TEST (DcBlocker, RunsInPiecesGiveTheWholeRunsBits)
{
    std::vector<float> signal (700);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = 0.3f + 0.5f * (float)std::sin (0.05 * (double)n);

    DcBlocker whole;
    const auto expected = blocked (whole, signal);

    DcBlocker pieces;
    std::vector<float> got;
    // 700 is not a multiple of 97, so the last of the eight pieces is a short one of 21 samples.
    for (size_t start = 0; start < signal.size(); start += 97)
    {
        const auto piece = blocked (pieces, std::vector<float> (signal.begin() + (long)start, signal.begin() + (long)std::min (signal.size(), start + 97)));
        got.insert (got.end(), piece.begin(), piece.end());
    }
    for (size_t n = 0; n < signal.size(); ++n)
        ASSERT_EQ (std::bit_cast<std::uint32_t> (got[n]), std::bit_cast<std::uint32_t> (expected[n])) << n;
}

TEST (DcBlocker, IsAtRestOnlyWhileSilenceInGivesPositiveZerosOut)
{
    DcBlocker blocker;
    blocker.prepare (48000.0, 256);
    EXPECT_TRUE (blocker.atRest());
    EXPECT_EQ (std::bit_cast<std::uint32_t> (blocked (blocker, { 0.0f, 0.0f })[1]), 0u);
    EXPECT_TRUE (blocker.atRest());

    blocked (blocker, { 0.5f });
    EXPECT_FALSE (blocker.atRest());
    // Its memory rings on after the input falls silent.
    const auto ring = blocked (blocker, std::vector<float> (100, 0.0f));
    // After the 0.5 the first silent sample gives -0.5 + 0.4975 = -0.0025, and 99 more steps of
    // 0.995 leave about -0.0015.
    EXPECT_NE (ring.back(), 0.0f);
    EXPECT_FALSE (blocker.atRest());

    // A negative zero in its memory is not rest: it would come out as one.
    blocker.reset();
    blocked (blocker, { -0.0f });
    EXPECT_FALSE (blocker.atRest());

    // Called while the negative zero is still in memory, so the rest seen next shows that prepare
    // clears it too.
    blocker.prepare (44100.0, 256);
    EXPECT_TRUE (blocker.atRest());
    EXPECT_DOUBLE_EQ (blocker.tailSeconds(), 0.0);
}

TEST (DcBlocker, LeavesTheStereoPairAlone)
{
    DcBlocker blocker;
    float mono[2] { 1.0f, 1.0f }, left[2] { 0.25f, 0.25f }, right[2] { -0.5f, -0.5f };
    // The pair is marked as sounding, so its unchanged values come from the stage itself and not
    // from the flag.
    StageRun run { .mono = mono, .left = left, .right = right, .length = 2, .stereoSounding = true };
    blocker.process (run);
    EXPECT_FLOAT_EQ (mono[1], 0.995f);
    EXPECT_EQ (left[1], 0.25f);
    EXPECT_EQ (right[1], -0.5f);
}
} // namespace dunmere
