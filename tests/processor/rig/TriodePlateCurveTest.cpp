// The plate curve averages a run eight samples at a time where the processor
// has the instructions, and one at a time otherwise: both must give the same
// swing, across the table's ends, over paths too short for the quotient, and
// whatever lengths the runs come in.
#include "processor/rig/TriodeStage.h"

#include "support/EightLanesCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dunmere
{
namespace
{
// Grid volts that sweep past both ends of the table, rest for a while (no
// step at all) and creep (steps below the quotient's reach).
std::vector<float> gridPath()
{
    std::vector<float> grid;
    for (int i = 0; i < 3000; ++i)
        grid.push_back (-9.0f + 22.0f * (float)std::sin (2.0 * std::numbers::pi * i / 700.0));
    grid.insert (grid.end(), 100, -1.25f);
    for (int i = 0; i < 300; ++i)
        grid.push_back (-1.25f + 2e-5f * (float)i);
    for (int i = 0; i < 1000; ++i)
        grid.push_back (0.8f * (float)std::sin (2.0 * std::numbers::pi * i / 37.0) - 0.5f);
    return grid;
}
} // namespace

TEST (TriodePlateCurve, AveragesEightAtATimeAsOneAtATime)
{
    if (!processorRuns (InstructionSet::avx2))
        GTEST_SKIP() << "this processor averages one sample at a time only";

    const TriodePlateCurve curve (TriodeCircuit { 300.0, 100e3, 1.2 });
    const auto freshRun = [&curve]
    {
        const auto rest = TriodePlateCurve::positionOf (0.0f);
        return SampleRun ([&curve, lastPosition = rest, lastArea = curve.areaTo (rest)] (float* grid, int length) mutable
                          { curve.averageAlongPaths (grid, length, lastPosition, lastArea); });
    };
    for (const auto& [runLengths, largest] : eightAtATimeAgainstOneAtATime (gridPath(), freshRun))
        // The plate swings by up to a couple of hundred volts; a sample taken
        // from the wrong place along the run is off by volts.
        EXPECT_LT (largest, 1e-3f) << "runs of " << runLengths.front() << " samples first";
}
} // namespace dunmere
