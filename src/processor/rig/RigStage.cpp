#include "processor/rig/RigStage.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
void RigStage::setBlock (bool rigOn, const RigSettings& settings)
{
    // Switched on again, the rig starts from silence instead of from what
    // it held when it was switched off.
    if (rigOn && !on.load())
    {
        rig.reset();
        silentFrames = 0.0;
    }
    on = rigOn;
    if (!rigOn)
        return;
    rig.setSettings (settings);
    tail = rig.tailSeconds();
}

void RigStage::prepare (double sampleRate, int maxRunFrames)
{
    rate = sampleRate;
    input.assign ((size_t)std::max (1, maxRunFrames), 0.0f);
    rig.prepare (sampleRate, maxRunFrames);
    latency = rig.latencySamples();
    tail = rig.tailSeconds();
    silentFrames = tail.load() * rate; // prepared, the rig is at rest
}

void RigStage::reset()
{
    rig.reset();
    silentFrames = tail.load() * rate;
}

void RigStage::process (StageRun& run)
{
    if (!on.load() || run.length < 1)
        return;

    bool sounding = false;
    for (int k = 0; k < run.length; ++k)
    {
        input[(size_t)k] = run.stereoSounding ? run.mono[k] + (run.left[k] + run.right[k]) * 0.5f : run.mono[k];
        sounding = sounding || std::abs (input[(size_t)k]) > 0.0f;
    }
    silentFrames = sounding ? 0.0 : silentFrames + run.length;

    rig.process (input.data(), run.left, run.right, run.length);
    std::fill (run.mono, run.mono + run.length, 0.0f);
    run.stereoSounding = true;
}

bool RigStage::atRest() const { return !on.load() || silentFrames >= tail.load() * rate; }
} // namespace dunmere
