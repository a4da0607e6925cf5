#pragma once

#include "Stage.h"

#include <memory>
#include <utility>
#include <vector>

namespace dunmere
{
// The stages after the sound sources, in signal order. Stages are added while
// the chain is built (not on the audio thread); each run passes every stage.
class StageChain
{
public:
    template <typename StageType, typename... Arguments>
    StageType& add (Arguments&&... arguments)
    {
        auto stage = std::make_unique<StageType> (std::forward<Arguments> (arguments)...);
        auto& added = *stage;
        stages.push_back (std::move (stage));
        return added;
    }

    void prepare (double sampleRate, int maxRunFrames);
    void reset();
    void process (StageRun& run);

    // Every stage at rest: a silent run may be skipped.
    bool atRest() const;
    // The stages ring one after another, so their tails add up.
    double tailSeconds() const;

private:
    std::vector<std::unique_ptr<Stage>> stages;
};
} // namespace dunmere
