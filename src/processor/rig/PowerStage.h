#pragma once

#include "processor/rig/AveragedSoftClipper.h"
#include "processor/rig/OnePole.h"

#include <cmath>

namespace dunmere
{
// The push-pull output stage: presence lifts the highs that the negative
// feedback would otherwise hold back, the pair saturates symmetrically
// towards its supply, and the supply sags under load (rectifier and filter
// capacitor), lowering the ceiling a moment after the pick hits. Volts of
// phase-inverter drive in, output as a share of full power out.
struct PowerStageVoicing
{
    float headroomVolts; // drive at which the pair nears its supply
    float sagDepth;      // share of the supply lost at full load
    double sagAttackSeconds;
    double sagReleaseSeconds;
};

class PowerStage
{
public:
    void prepare (double sampleRate, const PowerStageVoicing& voicing);
    void reset();
    void setPresence (float knob); // 0..10

    float process (float volts)
    {
        const auto lifted = volts + presenceLift * presenceFilter.highPass (volts);
        const auto ceiling = headroom * (1.0f - sagDepth * load);
        const auto y = saturation.process (lifted / ceiling) * ceiling / headroom;
        const auto draw = std::abs (y);
        load += (draw > load ? attack : release) * (draw - load);
        return y;
    }

private:
    double rate = 48000.0;
    OnePole presenceFilter;
    float presenceLift = 0.0f;
    float headroom = 1.0f, sagDepth = 0.0f;
    float attack = 0.0f, release = 0.0f;
    float load = 0.0f;
    AveragedSoftClipper saturation;
};
} // namespace dunmere
