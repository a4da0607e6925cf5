/*
 * Turns the pedal's knob positions into the gain, tone corner and level that the header's process
 * loop reads for each sample.
 */
#include "processor/rig/DrivePedal.h"

#include "engine/rig/ToneStack.h"

#include <algorithm>

namespace dunmere
{
namespace
{
constexpr double preEmphasisHz = 720.0; // 4.7 kohm with 0.047 uF
constexpr double opAmpRollOffHz = 6000.0;
constexpr double darkestToneHz = 700.0;
constexpr double brightestToneHz = 6000.0;
constexpr float maximumDriveGain = 110.0f; // (51 k + 500 k) / 4.7 k and one
constexpr float maximumLevel = 2.0f;
} // namespace

void DrivePedal::prepare (double sampleRate)
{
    rate = sampleRate;
    preEmphasis.setCorner (rate, preEmphasisHz);
    opAmpRollOff.setCorner (rate, opAmpRollOffHz);
    // The tone corner depends on the rate, so this comes after it is stored; it also puts all
    // three knobs back to 5, so a caller's own settings must follow prepare.
    setKnobs (5.0f, 5.0f, 5.0f);
    reset();
}

void DrivePedal::reset()
{
    preEmphasis.reset();
    opAmpRollOff.reset();
    toneFilter.reset();
    clipper.reset();
}

void DrivePedal::setKnobs (float drive, float tone, float level)
{
    gain = 1.0f + (maximumDriveGain - 1.0f) * (float)audioTaperPosition (drive);
    const auto toneShare = std::clamp (tone / 10.0f, 0.0f, 1.0f);
    // Equal knob steps multiply the corner by equal ratios: knob 5 gives 700 * sqrt(6000 / 700),
    // about 2050 Hz.
    toneFilter.setCorner (rate, darkestToneHz * std::pow (brightestToneHz / darkestToneHz, (double)toneShare));
    outputLevel = maximumLevel * (float)audioTaperPosition (level);
}
} // namespace dunmere
