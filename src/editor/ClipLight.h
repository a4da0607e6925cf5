#pragma once

#include <cstdint>

namespace dunmere
{
// Whether the clip light is on: it goes on when the processor's count of
// blocks over 0 dBFS has moved since the last look, and stays on for a
// hold time after the last block that went over.
class ClipLight
{
public:
    static constexpr double holdMs = 1000.0;

    // Counting from the processor's count as it stands (earlier overs stay dark).
    explicit ClipLight (uint32_t blocksOverSoFar) :
        seenBlocksOver (blocksOverSoFar)
    {
    }

    // A look at the processor's count at the time nowMs; true when the
    // light went on or out.
    bool follow (uint32_t blocksOverSoFar, double nowMs)
    {
        const auto wasLit = on;
        if (blocksOverSoFar != seenBlocksOver)
        {
            seenBlocksOver = blocksOverSoFar;
            lastOverMs = nowMs;
            on = true;
        }
        else if (on && nowMs - lastOverMs >= holdMs)
        {
            on = false;
        }
        return on != wasLit;
    }

    bool lit() const { return on; }

private:
    uint32_t seenBlocksOver;
    double lastOverMs = 0.0;
    bool on = false;
};
} // namespace dunmere
