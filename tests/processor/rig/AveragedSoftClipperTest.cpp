// The clipper averages a run eight samples at a time where the processor has
// the instructions, and one at a time otherwise: both must clip alike, over
// steps too short for the quotient and whatever lengths the runs come in.
#include "processor/rig/AveragedSoftClipper.h"

#include "support/EightLanesCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dunmere
{
namespace
{
// Volts that swing hard into both sides of the curve, rest (no step at all)
// and creep (steps below the quotient's reach).
std::vector<float> drive()
{
    std::vector<float> volts;
    for (int i = 0; i < 2000; ++i)
        volts.push_back (6.0f * (float)std::sin (2.0 * std::numbers::pi * i / 300.0));
    volts.insert (volts.end(), 100, 0.75f);
    for (int i = 0; i < 300; ++i)
        volts.push_back (0.75f - 2e-4f * (float)i);
    return volts;
}
} // namespace

TEST (AveragedSoftClipper, ClipsEightAtATimeAsOneAtATime)
{
    if (!processorRuns (InstructionSet::avx2))
        GTEST_SKIP() << "this processor clips one sample at a time only";

    const auto freshRun = []
    {
        AveragedSoftClipper clipper (0.25f);
        clipper.reset();
        return SampleRun ([clipper] (float* volts, int length) mutable { clipper.process (volts, length); });
    };
    for (const auto& [runLengths, largest] : eightAtATimeAgainstOneAtATime (drive(), freshRun))
        // The quotient over the shortest steps carries the antiderivatives'
        // rounding, a few ten-thousandths either way; a sample taken from
        // the wrong place is off by a tenth or more.
        EXPECT_LT (largest, 1e-3f) << "runs of " << runLengths.front() << " samples first";
}
} // namespace dunmere
