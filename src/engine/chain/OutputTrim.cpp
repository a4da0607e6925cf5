#include "OutputTrim.h"

#include <cmath>

namespace dunmere
{
float OutputTrim::gainForTrim (float trimDb) { return trimDb > silentTrimDb ? std::pow (10.0f, trimDb * 0.05f) : 0.0f; }

// The gain is the block's, set before each block; there is nothing to forget.
void OutputTrim::prepare (double, int) {}
void OutputTrim::reset() {}

void OutputTrim::process (StageRun& run)
{
    const auto runGain = gain * expression;
    for (int k = 0; k < run.length; ++k)
        run.mono[k] *= runGain;
    if (!run.stereoSounding)
        return;
    for (int k = 0; k < run.length; ++k)
    {
        run.left[k] *= runGain;
        run.right[k] *= runGain;
    }
}
} // namespace dunmere
