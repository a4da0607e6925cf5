#include "engine/chain/OutputTrim.h"

#include <gtest/gtest.h>

namespace dunmere
{
TEST (OutputTrim, TrimGain)
{
    const struct
    {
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
