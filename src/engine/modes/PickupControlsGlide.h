#pragma once

#include "engine/modes/PickupControls.h"

#include <bit>
#include <cstdint>

namespace dunmere
{
// The pickup controls across one block: when they change between blocks, a
// straight glide from the last block's values to the new ones, read once per
// run at the run's end, so that automation moves the knobs in steps of a run
// instead of one step at the block's boundary. Unchanged controls are handed
// on as they are.
class PickupControlsGlide
{
public:
    // Before each block: the controls it ends on and its length in frames.
    // The first block after a reset starts on them.
    void beginBlock (const PickupControls& target, int blockFrames)
    {
        startsOnTarget = !settled;
        from = settled ? to : target;
        to = target;
        frames = blockFrames;
        firstFrame = 0;
        settled = true;
        moving = !sameValues (from, to) && frames > 0;
    }

    // Within the block: the controls it ends on changed (a controller moved
    // one); the glide goes on from where it stands at startFrame to them, as
    // if the block had begun with them.
    void retarget (const PickupControls& target, int startFrame)
    {
        if (sameValues (target, to))
            return;
        if (startFrame == 0 && startsOnTarget)
        {
            from = to = target;
            return;
        }
        from = at (startFrame);
        to = target;
        firstFrame = startFrame;
        moving = frames > startFrame;
        if (!moving)
            from = to;
    }

    // Whether the controls change within this block.
    bool gliding() const { return moving; }

    // The controls for a run ending endFrame frames into the block.
    PickupControls at (int endFrame) const
    {
        if (!moving || endFrame >= frames)
            return to;
        const auto share = (float)(endFrame - firstFrame) / (float)(frames - firstFrame);
        const auto mix = [share] (float a, float b) { return a + (b - a) * share; };
        return { .bridgeVolume = mix (from.bridgeVolume, to.bridgeVolume),
                 .bridgeTone = mix (from.bridgeTone, to.bridgeTone),
                 .neckVolume = mix (from.neckVolume, to.neckVolume),
                 .neckTone = mix (from.neckTone, to.neckTone) };
    }

    // The next block starts on its own controls.
    void reset() { settled = false; }

private:
    // Equal as stored: unchanged knobs reach the strings bit for bit as they are.
    static bool sameValues (const PickupControls& a, const PickupControls& b)
    {
        const auto same = [] (float x, float y) { return std::bit_cast<uint32_t> (x) == std::bit_cast<uint32_t> (y); };
        return same (a.bridgeVolume, b.bridgeVolume) && same (a.bridgeTone, b.bridgeTone) && same (a.neckVolume, b.neckVolume) && same (a.neckTone, b.neckTone);
    }

    PickupControls from, to;
    int frames = 0;
    int firstFrame = 0;          // where the glide started within the block
    bool startsOnTarget = false; // the first block after a reset: nothing to glide from
    bool settled = false;
    bool moving = false;
};
} // namespace dunmere
