#include "OutputTrim.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace dunmere
{
float OutputTrim::gainForTrim (float trimDb) { return trimDb > silentTrimDb ? std::pow (10.0f, trimDb * 0.05f) : 0.0f; }

void OutputTrim::setTrim (float trimDb, int rampFrames)
{
    const auto newGain = gainForTrim (trimDb);
    if (!settled || rampFrames <= 0)
    {
        gain = targetGain = newGain;
        rampFramesLeft = 0;
        settled = true;
        return;
    }
    // A ramp spans its own block. One the last block left unfinished had its
    // last runs skipped as silence, so it ended there, unheard: a block that
    // starts in silence must not carry a gain change on to the next sound.
    if (rampFramesLeft > 0)
    {
        gain = targetGain;
        rampFramesLeft = 0;
    }
    if (std::bit_cast<uint32_t> (newGain) == std::bit_cast<uint32_t> (targetGain))
        return;
    targetGain = newGain;
    rampFramesLeft = rampFrames;
    gainStep = (targetGain - gain) / (float)rampFrames;
}

void OutputTrim::prepare (double, int) { reset(); }

void OutputTrim::reset()
{
    settled = false;
    rampFramesLeft = 0;
    gain = targetGain;
}

void OutputTrim::process (StageRun& run)
{
    if (rampFramesLeft == 0)
    {
        scale (run.mono, run.length);
        if (run.stereoSounding)
        {
            scale (run.left, run.length);
            scale (run.right, run.length);
        }
        return;
    }

    // Frame k of the ramp plays gain + step * (k + 1); its last frame plays
    // the target exactly.
    const auto start = gain;
    const auto framesLeft = rampFramesLeft;
    for (int k = 0; k < run.length; ++k)
    {
        const auto step = k + 1;
        const auto g = (step >= framesLeft ? targetGain : start + gainStep * (float)step) * expression;
        run.mono[k] *= g;
        if (run.stereoSounding)
        {
            run.left[k] *= g;
            run.right[k] *= g;
        }
    }
    rampFramesLeft = std::max (0, framesLeft - run.length);
    gain = rampFramesLeft == 0 ? targetGain : start + gainStep * (float)run.length;
}

void OutputTrim::scale (float* samples, int length) const
{
    const auto runGain = gain * expression;
    for (int k = 0; k < length; ++k)
        samples[k] *= runGain;
}
} // namespace dunmere
