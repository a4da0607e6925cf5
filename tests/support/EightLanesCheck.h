#pragma once

// Loops that take eight samples at a time where the processor has the
// instructions must give what the one-at-a-time loops give, whatever lengths
// the runs come in: a fresh processor of the samples plays a signal once one
// at a time in a single run, then eight at a time in runs of several
// patterns of lengths, and each pattern's largest difference is kept.
#include "engine/modes/ModeKernels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace dunmere
{
using SampleRun = std::function<void (float*, int)>;

struct EightLaneDifference
{
    std::vector<int> runLengths; // taken in turn
    float largest;
};

// Callers skip where the processor does not run AVX2. The instruction set
// in use is back as it was afterwards, however the comparison ends.
inline std::vector<EightLaneDifference> eightAtATimeAgainstOneAtATime (const std::vector<float>& signal, const std::function<SampleRun()>& freshRun)
{
    const auto throughRuns = [&signal] (const SampleRun& run, const std::vector<int>& runLengths)
    {
        auto x = signal;
        size_t start = 0;
        for (size_t r = 0; start < x.size(); ++r)
        {
            const auto length = std::min ((size_t)runLengths[r % runLengths.size()], x.size() - start);
            run (x.data() + start, (int)length);
            start += length;
        }
        return x;
    };
    struct Restore
    {
        InstructionSet set = activeInstructionSet();
        ~Restore() { useInstructionSet (set); }
    } restore;

    useInstructionSet (InstructionSet::baseline);
    const auto oneAtATime = throughRuns (freshRun(), { (int)signal.size() });
    useInstructionSet (InstructionSet::avx2);
    std::vector<EightLaneDifference> differences;
    for (const auto& runLengths : std::vector<std::vector<int>> { { 256 }, { 1, 7, 8, 9, 64, 65, 200, 257 } })
    {
        const auto eightAtATime = throughRuns (freshRun(), runLengths);
        auto largest = 0.0f;
        for (size_t i = 0; i < signal.size(); ++i)
            largest = std::max (largest, std::abs (eightAtATime[i] - oneAtATime[i]));
        differences.push_back ({ runLengths, largest });
    }
    return differences;
}
} // namespace dunmere
