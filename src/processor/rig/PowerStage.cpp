/*
 * Works out in prepare the sag coefficients that the header's process loop then only looks up.
 */
#include "processor/rig/PowerStage.h"

#include <algorithm>

namespace dunmere
{
namespace
{
constexpr double presenceHz = 2500.0;
constexpr float maximumPresenceLift = 1.0f; // +6 dB in the top octaves
} // namespace

void PowerStage::prepare (double sampleRate, const PowerStageVoicing& voicing)
{
    rate = sampleRate;
    presenceFilter.setCorner (rate, presenceHz);
    headroom = voicing.headroomVolts;
    sagDepth = voicing.sagDepth;
    // Entry n moves the load by n samples in one step. A run's last group may be short: 10 samples
    // split into 4, 4 and 2, and the last uses entry 2.
    for (int samples = 0; samples <= sagGroup; ++samples)
    {
        attack[samples] = (float)(1.0 - std::exp (-samples / (voicing.sagAttackSeconds * rate)));
        release[samples] = (float)(1.0 - std::exp (-samples / (voicing.sagReleaseSeconds * rate)));
    }
    reset();
}

void PowerStage::reset()
{
    presenceFilter.reset();
    load = 0.0f;
    loadAGroupEarlier = 0.0f;
    saturation.reset();
}

// Knob 5 gives a lift of 0.5, or about +3.5 dB at the very top.
void PowerStage::setPresence (float knob) { presenceLift = maximumPresenceLift * std::clamp (knob / 10.0f, 0.0f, 1.0f); }
} // namespace dunmere
