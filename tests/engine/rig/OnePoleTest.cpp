// The one-pole takes runs eight samples at a time where the processor has the
// instructions, and one at a time otherwise: both must filter alike, for each
// kind of run, whatever lengths the runs come in.
#include "engine/rig/OnePole.h"

#include "engine/modes/ModeKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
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

using FilterRun = std::function<void (float*, int)>;

std::vector<float> inRuns (std::vector<float> x, const FilterRun& run, const std::vector<int>& runLengths)
{
    size_t start = 0;
    for (size_t r = 0; start < x.size(); ++r)
    {
        const auto length = std::min ((size_t)runLengths[r % runLengths.size()], x.size() - start);
        run (x.data() + start, (int)length);
        start += length;
    }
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
        std::function<FilterRun()> make; // a fresh filter's run
    };
    const auto corner = [] (double hz)
    {
        OnePole pole;
        pole.setCorner (rate, hz);
        return pole;
    };
    const std::vector<Case> cases {
        { "high-pass at 16 Hz", [&] { return FilterRun ([pole = corner (16.0)] (float* x, int n) mutable { pole.highPass (x, n); }); } },
        { "high-pass at 720 Hz", [&] { return FilterRun ([pole = corner (720.0)] (float* x, int n) mutable { pole.highPass (x, n); }); } },
        { "presence lift at 2.5 kHz", [&] { return FilterRun ([pole = corner (2500.0)] (float* x, int n) mutable { pole.addHighPass (x, n, 0.7f); }); } },
        { "low-passes at 6 and 1.5 kHz",
          [&] {
              return FilterRun ([first = corner (6000.0), second = corner (1500.0)] (float* x, int n) mutable { OnePole::lowPassTwice (first, second, x, n); });
          } },
    };

    const auto x = signal();
    const auto before = activeInstructionSet();
    for (const auto& c : cases)
    {
        ASSERT_TRUE (useInstructionSet (InstructionSet::baseline));
        const auto oneAtATime = inRuns (x, c.make(), { (int)x.size() });
        ASSERT_TRUE (useInstructionSet (InstructionSet::avx2));
        for (const auto& runLengths : std::vector<std::vector<int>> { { 256 }, { 1, 7, 8, 9, 64, 65, 200, 257 } })
        {
            const auto eightAtATime = inRuns (x, c.make(), runLengths);
            auto worst = 0.0f;
            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max (worst, std::abs (eightAtATime[i] - oneAtATime[i]));
            // Rounding in another order differs by a few millionths of the
            // signal; a state carried wrongly is off by far more.
            EXPECT_LT (worst, 1e-5f) << c.name << ", runs of " << runLengths.front() << " samples first";
        }
    }
    useInstructionSet (before);
}
} // namespace dunmere
