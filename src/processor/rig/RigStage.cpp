#include "processor/rig/RigStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dunmere
{
void RigStage::setBlock (bool rigOn, const RigSettings& settings)
{
    if (rigOn && !running.load())
    {
        // Switched on, the rig starts from silence instead of from what it
        // held when it was switched off; over sound it fades in.
        rig.reset();
        silentFrames = 0.0;
        rigShare = inputSounded ? 0.0f : 1.0f;
        running = true;
    }
    else if (!rigOn && running.load() && !inputSounded && rigRingsOut())
    {
        // Off while nothing sounds: gone at once.
        running = false;
        rigShare = 0.0f;
    }
    switchedOn = rigOn;
    if (!running.load())
        return;
    rig.setSettings (settings);
    tail = rig.tailSeconds();
}

void RigStage::prepare (double sampleRate, int maxRunFrames)
{
    rate = sampleRate;
    const auto frames = (size_t)std::max (1, maxRunFrames);
    input.assign (frames, 0.0f);
    rigLeft.assign (frames, 0.0f);
    rigRight.assign (frames, 0.0f);
    fadePerFrame = (float)(1.0 / (switchFadeSeconds * sampleRate));
    rig.prepare (sampleRate, maxRunFrames);
    latency = rig.latencySamples();
    reset();
}

void RigStage::reset()
{
    rig.reset();
    tail = rig.tailSeconds();
    silentFrames = tail.load() * rate; // the rig is at rest
    running = false;
    rigShare = 0.0f;
    inputSounded = false;
}

void RigStage::process (StageRun& run)
{
    if (run.length < 1)
        return;

    bool sounding = false;
    for (int k = 0; k < run.length; ++k)
    {
        input[(size_t)k] = run.stereoSounding ? run.mono[k] + (run.left[k] + run.right[k]) * 0.5f : run.mono[k];
        sounding = sounding || std::abs (input[(size_t)k]) > 0.0f;
    }
    inputSounded = sounding;
    if (!running.load())
        return;
    silentFrames = sounding ? 0.0 : silentFrames + run.length;

    if (switchedOn && rigShare >= 1.0f)
    {
        rig.process (input.data(), run.left, run.right, run.length);
        std::fill (run.mono, run.mono + run.length, 0.0f);
        run.stereoSounding = true;
        return;
    }
    crossfade (run);
}

// Equal-power: the rig's sound and the direct input differ in phase and
// spectrum (the cabinet, the distortion), so they add as powers, and a
// linear fade would dip midway.
void RigStage::crossfade (StageRun& run)
{
    rig.process (input.data(), rigLeft.data(), rigRight.data(), run.length);
    const auto step = switchedOn ? fadePerFrame : -fadePerFrame;
    for (int k = 0; k < run.length; ++k)
    {
        rigShare = std::clamp (rigShare + step, 0.0f, 1.0f);
        const auto angle = 0.5f * std::numbers::pi_v<float> * rigShare;
        const auto rigGain = std::sin (angle);
        const auto directGain = std::cos (angle);
        const auto directLeft = run.stereoSounding ? run.left[k] + run.mono[k] : run.mono[k];
        const auto directRight = run.stereoSounding ? run.right[k] + run.mono[k] : run.mono[k];
        run.left[k] = rigGain * rigLeft[(size_t)k] + directGain * directLeft;
        run.right[k] = rigGain * rigRight[(size_t)k] + directGain * directRight;
    }
    std::fill (run.mono, run.mono + run.length, 0.0f);
    run.stereoSounding = true;
    if (!switchedOn && rigShare <= 0.0f)
        running = false; // faded out: from the next run on, the stage is not there
}

bool RigStage::atRest() const { return !running.load() || (switchedOn && rigShare >= 1.0f && rigRingsOut()); }
} // namespace dunmere
