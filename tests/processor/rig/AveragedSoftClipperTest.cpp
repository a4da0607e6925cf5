// The clipper averages a run eight samples at a time where the processor has
// the instructions, and one at a time otherwise: both must clip alike, over
// steps too short for the quotient and whatever lengths the runs come in.
#include "processor/rig/AveragedSoftClipper.h"

#include "engine/modes/ModeKernels.h"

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

std::vector<float> clipped (std::vector<float> volts, const std::vector<int>& runLengths)
{
    AveragedSoftClipper clipper (0.25f);
    clipper.reset();
    size_t start = 0;
    for (size_t r = 0; start < volts.size(); ++r)
    {
        const auto length = std::min ((size_t)runLengths[r % runLengths.size()], volts.size() - start);
        clipper.process (volts.data() + start, (int)length);
        start += length;
    }
    return volts;
}
} // namespace

TEST (AveragedSoftClipper, ClipsEightAtATimeAsOneAtATime)
{
    if (!processorRuns (InstructionSet::avx2))
        GTEST_SKIP() << "this processor clips one sample at a time only";

    const auto volts = drive();
    const auto before = activeInstructionSet();
    ASSERT_TRUE (useInstructionSet (InstructionSet::baseline));
    const auto oneAtATime = clipped (volts, { (int)volts.size() });
    ASSERT_TRUE (useInstructionSet (InstructionSet::avx2));
    for (const auto& runLengths : std::vector<std::vector<int>> { { 256 }, { 1, 7, 8, 9, 64, 65, 200, 257 } })
    {
        const auto eightAtATime = clipped (volts, runLengths);
        auto worst = 0.0f;
        for (size_t i = 0; i < volts.size(); ++i)
            worst = std::max (worst, std::abs (eightAtATime[i] - oneAtATime[i]));
        // The quotient over the shortest steps carries the antiderivatives'
        // rounding, a few ten-thousandths either way; a sample taken from
        // the wrong place is off by a tenth or more.
        EXPECT_LT (worst, 1e-3f) << "runs of " << runLengths.front() << " samples first";
    }
    useInstructionSet (before);
}
} // namespace dunmere
