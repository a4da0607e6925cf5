/*
 * Hands each call to the stages in the order they were added. All of them work on the same
 * StageRun, so what one stage writes is what the next one reads.
 */
#include "StageChain.h"

#include <algorithm>

namespace dunmere
{
void StageChain::prepare (double sampleRate, int maxRunFrames)
{
    for (auto& stage : stages)
        stage->prepare (sampleRate, maxRunFrames);
}

void StageChain::reset()
{
    for (auto& stage : stages)
        stage->reset();
}

void StageChain::process (StageRun& run)
{
    for (auto& stage : stages)
        stage->process (run);
}

bool StageChain::atRest() const
{
    // An empty chain is at rest.
    return std::all_of (stages.begin(), stages.end(), [] (const auto& stage) { return stage->atRest(); });
}

double StageChain::tailSeconds() const
{
    double total = 0.0;
    for (const auto& stage : stages)
        total += stage->tailSeconds();
    return total;
}
} // namespace dunmere
