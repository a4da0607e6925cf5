/*
 * Runs the clipper over a block in place, in groups of eight where the processor allows it and
 * singly for the rest.
 */
#include "processor/rig/AveragedSoftClipper.h"

namespace dunmere
{
namespace
{
#if DUNMERE_EIGHT_LANES
__attribute__ ((target ("avx2,fma"))) int clipEightAtATime (AveragedSoftClipper& clipper, float* samples, int length)
{
    // For 20 samples this is 16, which leaves four to the caller's loop.
    const auto eights = length - length % 8;
    for (int i = 0; i < eights; i += 8)
        _mm256_storeu_ps (samples + i, clipper.processEight (_mm256_loadu_ps (samples + i)));
    return eights;
}
#endif
} // namespace

void AveragedSoftClipper::process (float* samples, int length)
{
    auto done = 0;
#if DUNMERE_EIGHT_LANES
    if (eightLanes::inUse())
        done = clipEightAtATime (*this, samples, length);
#endif
    // Read only after the groups of eight, which move both members on.
    auto input = lastInput;
    auto area = lastAntiderivative;
    for (int i = done; i < length; ++i)
    {
        const auto v = samples[i];
        samples[i] = averagedOver (input, area, v);
        input = v;
    }
    lastInput = input;
    lastAntiderivative = area;
}
} // namespace dunmere
