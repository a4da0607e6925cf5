#pragma once

#include "engine/chain/Stage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace dunmere
{
// A stage with a tail: one echo, half as loud, a fixed time after the sound
// (y = x + x[n - d] / 2). It rings for d frames after its input falls silent.
class EchoStage final : public Stage
{
public:
    static constexpr int maxDelayFrames = 48000;

    explicit EchoStage (double delaySecondsToUse) :
        delaySeconds (delaySecondsToUse)
    {
    }

    void prepare (double sampleRate, int) override
    {
        delayFrames = std::clamp ((int)std::lround (delaySeconds * sampleRate), 1, maxDelayFrames);
        tail = (double)delayFrames / sampleRate;
        reset();
    }

    void reset() override
    {
        line.fill (0.0f);
        writeIndex = 0;
        framesSinceSound = delayFrames;
    }

    void process (StageRun& run) override
    {
        for (int k = 0; k < run.length; ++k)
        {
            const auto x = run.mono[k];
            auto& slot = line[(size_t)writeIndex];
            run.mono[k] = x + 0.5f * slot;
            slot = x;
            writeIndex = (writeIndex + 1) % delayFrames;
            framesSinceSound = std::bit_cast<std::uint32_t> (x) == 0 ? std::min (framesSinceSound + 1, delayFrames) : 0;
        }
    }

    // The line holds nothing but positive zeros.
    bool atRest() const override { return framesSinceSound >= delayFrames; }
    double tailSeconds() const override { return tail; }

    int delay() const { return delayFrames; }

private:
    double delaySeconds;
    int delayFrames = 1;
    double tail = 0.0;
    std::array<float, maxDelayFrames> line {};
    int writeIndex = 0;
    int framesSinceSound = 1;
};

// Never at rest and changes nothing: with it in the chain the block loop
// renders every run, so the output shows what skipping silent runs saves.
class AlwaysAwakeStage final : public Stage
{
public:
    void prepare (double, int) override {}
    void reset() override {}
    void process (StageRun&) override {}
    bool atRest() const override { return false; }
    double tailSeconds() const override { return 0.0; }
};
} // namespace dunmere
