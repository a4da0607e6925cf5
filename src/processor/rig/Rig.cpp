/*
 * Runs the stages in series: the mono input goes through the amp, is copied to both sides, and
 * then passes the cabinet, delay and reverb in place. Long blocks are cut into runs that fit the
 * buffer sized in prepare. The last settings are kept, both to apply them again after a new
 * prepare and to work out the tail.
 */
#include "processor/rig/Rig.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr double reverbTailDecibels = 100.0;
constexpr double ampTailSeconds = 0.1; // coupling capacitors and sag settle within this
} // namespace

void Rig::prepare (double sampleRate, int largestRun)
{
    rate = sampleRate;
    // At least 1, because process steps by this length and takes 0 to mean that prepare has not
    // run.
    runLength = std::max (1, largestRun);
    ampRun.assign ((size_t)runLength, 0.0f);
    amp.prepare (rate, runLength);
    cabinetStage.prepare (rate, runLength);
    delay.prepare (rate);
    reverb.prepare (rate, runLength);
    // Follows the stages' own prepare calls, so that the stored settings are applied at the new
    // rate.
    setSettings (current);
    reset();
}

void Rig::reset()
{
    amp.reset();
    cabinetStage.reset();
    delay.reset();
    reverb.reset();
}

void Rig::setSettings (const RigSettings& settings)
{
    current = settings;
    amp.setSettings (settings);

    // At 120 bpm a beat lasts 0.5 s, so 0.75 beats give 0.375 s; the clamp also keeps a tempo of 0
    // from dividing.
    const auto beatSeconds = 60.0 / std::clamp (settings.tempoBpm, 20.0, 400.0);
    delay.setTime (settings.delaySync ? settings.delayBeats * beatSeconds : settings.delayMs * 0.001);
    // A delay that is switched off still runs, with no feedback and nothing mixed in.
    delay.setFeedback (settings.delayOn ? settings.delayFeedback : 0.0f);
    delay.setMix (settings.delayOn ? settings.delayMix : 0.0f);

    RoomReverb::Parameters parameters;
    parameters.roomSize = std::clamp (settings.reverbSize, 0.0f, 1.0f);
    parameters.damping = std::clamp (settings.reverbDamping, 0.0f, 1.0f);
    const auto mix = settings.reverbOn ? std::clamp (settings.reverbMix, 0.0f, 1.0f) : 0.0f;
    parameters.wetLevel = mix * 0.5f;
    parameters.dryLevel = (1.0f - mix) * 0.5f; // the reverb doubles its dry level
    parameters.width = 1.0f;
    reverb.setParameters (parameters);
}

void Rig::process (const float* mono, float* left, float* right, int length)
{
    // Without this return the loop below would step by 0 and never end.
    if (runLength == 0) // not prepared: silence
    {
        std::fill (left, left + std::max (0, length), 0.0f);
        std::fill (right, right + std::max (0, length), 0.0f);
        return;
    }
    for (int start = 0; start < length; start += runLength)
    {
        const auto n = std::min (runLength, length - start);
        processRun (mono + start, left + start, right + start, n);
    }
}

void Rig::processRun (const float* mono, float* left, float* right, int length)
{
    juce::ScopedNoDenormals noDenormals;
    // The input is copied before either output is written, so left or right may be the same buffer
    // as mono.
    std::copy (mono, mono + length, ampRun.data());
    amp.process (ampRun.data(), length);
    std::copy (ampRun.data(), ampRun.data() + length, left);
    std::copy (ampRun.data(), ampRun.data() + length, right);
    cabinetStage.process (left, right, length);
    delay.process (left, right, length);
    reverb.process (left, right, length);
}

double Rig::tailSeconds() const
{
    // The stages follow one another, so their tails add up; the reverb counts only while it is
    // mixed in.
    auto seconds = ampTailSeconds + cabinetStage.responseSeconds() + delay.tailSeconds();
    if (current.reverbOn && current.reverbMix > 0.0f)
        seconds += reverb.secondsToFall (reverbTailDecibels);
    return seconds;
}

int Rig::latencySamples() const { return (int)std::lround (amp.latencySamples()); }
} // namespace dunmere
