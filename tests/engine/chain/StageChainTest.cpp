#include "engine/chain/StageChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace dunmere
{
namespace
{
// y = x * factor + offset, with a settable rest and tail, recording what
// the chain asked of it.
class AffineStage final : public Stage
{
public:
    AffineStage (float factorToUse, float offsetToUse, double tail) :
        factor (factorToUse),
        offset (offsetToUse),
        tailLength (tail)
    {
    }

    void prepare (double sampleRate, int maxRunFrames) override
    {
        preparedRate = sampleRate;
        preparedRun = maxRunFrames;
    }
    void reset() override { ++resets; }
    // Applies the factor before the offset, in place, so that two stages generally give different
    // results when swapped.
    void process (StageRun& run) override
    {
        for (int k = 0; k < run.length; ++k)
            run.mono[k] = run.mono[k] * factor + offset;
    }
    bool atRest() const override { return resting; }
    double tailSeconds() const override { return tailLength; }

    float factor, offset;
    double tailLength;
    // Starts at rest, and a test changes it directly; process leaves it alone.
    bool resting = true;
    double preparedRate = 0.0;
    int preparedRun = 0;
    int resets = 0;
};
} // namespace

TEST (StageChain, PassesEachRunThroughTheStagesInTheOrderAdded)
{
    StageChain chain;
    // Traced for the first sample: (0 + 1) * 2 - 0.5 = 1.5. In reverse order it would be (0 - 0.5)
    // * 2 + 1 = 0, so the expected values pin the order.
    chain.add<AffineStage> (1.0f, 1.0f, 0.0);  // + 1
    chain.add<AffineStage> (2.0f, 0.0f, 0.0);  // * 2
    chain.add<AffineStage> (1.0f, -0.5f, 0.0); // - 0.5

    float mono[3] { 0.0f, 1.0f, -3.0f };
    StageRun run { .mono = mono, .left = nullptr, .right = nullptr, .length = 3, .stereoSounding = false };
    chain.process (run);
    EXPECT_EQ (mono[0], 1.5f);
    EXPECT_EQ (mono[1], 3.5f);
    EXPECT_EQ (mono[2], -4.5f);

    StageChain empty;
    // Runs on the buffer the first chain has already changed; 1.5 must survive, as a chain without
    // stages passes the signal through.
    empty.process (run);
    EXPECT_EQ (mono[0], 1.5f);
    EXPECT_TRUE (empty.atRest());
    EXPECT_DOUBLE_EQ (empty.tailSeconds(), 0.0);
}

TEST (StageChain, PreparesAndResetsEveryStage)
{
    StageChain chain;
    // This reference is used after the second add, so adding a stage must not move the earlier
    // ones.
    auto& first = chain.add<AffineStage> (1.0f, 0.0f, 0.0);
    auto& second = chain.add<AffineStage> (1.0f, 0.0f, 0.0);
    chain.prepare (96000.0, 128);
    chain.reset();
    for (const auto* stage : { &first, &second })
    {
        EXPECT_DOUBLE_EQ (stage->preparedRate, 96000.0);
        EXPECT_EQ (stage->preparedRun, 128);
        EXPECT_EQ (stage->resets, 1);
    }
}

// One stage still ringing keeps the whole chain awake; tails ring one after
// another.
TEST (StageChain, IsAtRestOnlyWhenEveryStageIsAndAddsTheStagesTails)
{
    StageChain chain;
    auto& echo = chain.add<AffineStage> (1.0f, 0.0f, 1.5);
    auto& room = chain.add<AffineStage> (1.0f, 0.0f, 2.25);
    EXPECT_TRUE (chain.atRest());
    EXPECT_DOUBLE_EQ (chain.tailSeconds(), 3.75);

    // Each stage is woken in turn, so a chain that asked just its first or just its last stage
    // would fail one of the two checks.
    room.resting = false;
    EXPECT_FALSE (chain.atRest());
    room.resting = true;
    echo.resting = false;
    EXPECT_FALSE (chain.atRest());
    echo.resting = true;
    EXPECT_TRUE (chain.atRest());
}
} // namespace dunmere
