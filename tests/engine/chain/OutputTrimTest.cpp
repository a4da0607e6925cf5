/*
 * Checks the conversion from decibels to gain, the scaling of mono and stereo buffers, and the
 * ramp between two trims. In these tests prepare comes first, then setTrim, then process, and the
 * trim set first after prepare applies in full from the first frame. A later, different trim is
 * reached gradually, with the ramp's position kept in the OutputTrim between runs.
 */
#include "engine/chain/OutputTrim.h"

#include <gtest/gtest.h>

#include <vector>

namespace dunmere
{
TEST (OutputTrim, TrimGain)
{
    const struct
    {
        // Plain 10^(dB/20) would give 1e-5 at -100 dB, which the 1e-6 tolerance rejects, so that
        // trim has to count as silence.
        float trimDb, gain;
    } cases[] { { -2.0f, 0.7943282f }, { 6.0f, 1.9952623f }, { 0.0f, 1.0f }, { -24.0f, 0.0630957f }, { -100.0f, 0.0f }, { -150.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (OutputTrim::gainForTrim (c.trimDb), c.gain, 1e-6f) << c.trimDb;
}

TEST (OutputTrim, ScalesTheMonoSignalAndASoundingPairEachOnItsOwn)
{
    OutputTrim trim;
    trim.prepare (48000.0, 256);
    trim.setTrim (6.0f);
    const auto gain = OutputTrim::gainForTrim (6.0f);

    float mono[2] { 0.5f, -0.25f }, left[2] { 0.1f, 0.2f }, right[2] { -0.3f, 0.4f };
    StageRun run { .mono = mono, .left = left, .right = right, .length = 2, .stereoSounding = true };
    trim.process (run);
    // Exact equality works because the expected gain comes from the same gainForTrim, leaving a
    // single multiplication to compare.
    EXPECT_EQ (mono[0], 0.5f * gain);
    EXPECT_EQ (mono[1], -0.25f * gain);
    EXPECT_EQ (left[1], 0.2f * gain);
    EXPECT_EQ (right[0], -0.3f * gain);

    // A pair that does not sound is not touched (it may hold anything).
    float quietLeft[1] { 7.0f }, quietRight[1] { 7.0f };
    StageRun quiet { .mono = mono, .left = quietLeft, .right = quietRight, .length = 1, .stereoSounding = false };
    trim.process (quiet);
    EXPECT_EQ (quietLeft[0], 7.0f);
    EXPECT_EQ (quietRight[0], 7.0f);

    EXPECT_TRUE (trim.atRest());
    EXPECT_DOUBLE_EQ (trim.tailSeconds(), 0.0);
}
} // namespace dunmere

namespace dunmere
{
// A new trim ramps in gain across the frames given, over as many runs as
// they take, and ends exactly on the new gain; an unchanged trim is one gain.
TEST (OutputTrim, RampsToANewTrimAcrossTheBlockAndHoldsAnUnchangedOne)
{
    OutputTrim trim;
    trim.prepare (48000.0, 256);
    trim.setTrim (0.0f, 8);

    std::vector<float> ones (8, 1.0f);
    StageRun first { .mono = ones.data(), .length = 8 };
    trim.process (first);
    EXPECT_EQ (ones, std::vector<float> (8, 1.0f)) << "the first trim after prepare holds from the first frame";

    trim.setTrim (6.0f, 8);
    const auto to = OutputTrim::gainForTrim (6.0f);
    std::vector<float> ramp (8, 1.0f);
    // Splitting the eight frames into 3 and 5 fails a ramp that restarts with each run. The first
    // frame already moves an eighth of the way, 1 + 0.99526 / 8 = 1.1244, and the eighth lands on
    // the target.
    StageRun firstHalf { .mono = ramp.data(), .length = 3 };
    StageRun secondHalf { .mono = ramp.data() + 3, .length = 5 };
    trim.process (firstHalf);
    trim.process (secondHalf);
    for (size_t k = 0; k < ramp.size(); ++k)
        EXPECT_NEAR (ramp[k], 1.0f + (to - 1.0f) * (float)(k + 1) / 8.0f, 1e-6f) << k;
    EXPECT_EQ (ramp.back(), to);

    // Asking for the same trim again must not start a ramp from some other gain: all four frames
    // get the full gain.
    trim.setTrim (6.0f, 8);
    std::vector<float> held (4, 0.5f);
    StageRun still { .mono = held.data(), .length = 4 };
    trim.process (still);
    EXPECT_EQ (held, std::vector<float> (4, 0.5f * to));
}
} // namespace dunmere
