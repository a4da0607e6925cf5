// The delay's read position, a float, is the write position less the delay
// time, wrapped into the line: where the delay is a hair longer than the
// samples written so far, the wrap can round up to the line's length itself.
#include "processor/rig/StereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dunmere
{
TEST (StereoDelay, AnEchoJustBehindTheWrapComesWholeFromTheLinesStart)
{
    constexpr double rate = 48000.0;
    // 1000 samples and 1/256: after 1000 samples the read position is
    // 1/256 before the line's start, and adding the line's length (96004)
    // to it rounds to the length itself.
    constexpr double delaySamples = 1000.0 + 1.0 / 256.0;
    StereoDelay delay;
    delay.prepare (rate);
    delay.setTime (delaySamples / rate);
    delay.setFeedback (0.0f);
    delay.setMix (1.0f);
    delay.reset(); // starts at the time set, without a glide

    constexpr int length = 1100;
    std::vector<float> left (length, 0.0f), right (length, 0.0f);
    left[0] = right[0] = 1.0f;
    delay.process (left.data(), right.data(), length);

    // The impulse comes back once, spread over the two samples around 1000.
    for (const auto* channel : { &left, &right })
    {
        const auto& out = *channel;
        EXPECT_NEAR (out[1000] + out[1001], 1.0f, 1e-2f);
        for (int i = 1; i < length; ++i)
        {
            if (i != 1000 && i != 1001)
            {
                EXPECT_EQ (out[(size_t)i], 0.0f) << "sample " << i;
            }
        }
    }
}
} // namespace dunmere
