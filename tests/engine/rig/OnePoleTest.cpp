// The one-pole takes runs eight samples at a time where the processor has the
// instructions, and one at a time otherwise: both must filter alike, for each
// kind of run, whatever lengths the runs come in.
#include "engine/rig/OnePole.h"

#include "support/EightLanesCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double rate = 192000.0;

// A low tone, a high one and a step: the corners below pass the first, cut
// the second and take time to settle on the third.
std::vector<float> signal()
{
    std::vector<float> x;
    for (int i = 0; i < 3000; ++i)
        x.push_back ((float)(std::sin (2.0 * std::numbers::pi * 110.0 * i / rate) + 0.3 * std::sin (2.0 * std::numbers::pi * 9000.0 * i / rate)));
    x.insert (x.end(), 1000, 0.5f);
    return x;
}
} // namespace

TEST (OnePole, RunsEightAtATimeAsOneAtATime)
{
    if (!processorRuns (InstructionSet::avx2))
        GTEST_SKIP() << "this processor filters one sample at a time only";

    struct Case
    {
        const char* name;
        std::function<SampleRun()> make; // a fresh filter's run
    };
    const auto corner = [] (double hz)
    {
        OnePole pole;
        pole.setCorner (rate, hz);
        return pole;
    };
    const std::vector<Case> cases {
        { "high-pass at 16 Hz", [&] { return SampleRun ([pole = corner (16.0)] (float* x, int n) mutable { pole.highPass (x, n); }); } },
        { "high-pass at 720 Hz", [&] { return SampleRun ([pole = corner (720.0)] (float* x, int n) mutable { pole.highPass (x, n); }); } },
        { "presence lift at 2.5 kHz", [&] { return SampleRun ([pole = corner (2500.0)] (float* x, int n) mutable { pole.addHighPass (x, n, 0.7f); }); } },
        { "low-passes at 6 and 1.5 kHz",
          [&] {
              return SampleRun ([first = corner (6000.0), second = corner (1500.0)] (float* x, int n) mutable { OnePole::lowPassTwice (first, second, x, n); });
          } },
    };

    for (const auto& c : cases)
        for (const auto& [runLengths, largest] : eightAtATimeAgainstOneAtATime (signal(), c.make))
            // Rounding in another order differs by a few millionths of the
            // signal; a state carried wrongly is off by far more.
            EXPECT_LT (largest, 1e-5f) << c.name << ", runs of " << runLengths.front() << " samples first";
}
} // namespace dunmere
