#pragma once

#include "engine/rig/OnePole.h"
#include "processor/rig/AveragedSoftClipper.h"

#include <algorithm>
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

    // In place over a run.
    void process (float* volts, int length)
    {
        presenceFilter.addHighPass (volts, length, presenceLift);

        // The supply's sag feeds back through the saturation. The ceiling
        // and the supply's load move once per few samples (a few
        // microseconds, against a sag that takes milliseconds), the load
        // towards the group's largest draw, and each group's ceiling comes
        // from the load as it stood a group earlier. So the samples within a
        // group do not wait for each other, and the next group's ceiling
        // does not wait for this group's clipping.
        auto l = load;
        auto ceilingLoad = loadAGroupEarlier;
        auto clipper = saturation; // in registers through the loop
        for (int start = 0; start < length; start += sagGroup)
        {
            const auto count = std::min (length - start, sagGroup);
            const auto share = 1.0f - sagDepth * ceilingLoad; // of the full supply
            const auto perCeiling = 1.0f / (headroom * share);
            auto draw = 0.0f;
            for (int i = start; i < start + count; ++i)
            {
                const auto y = clipper.process (volts[i] * perCeiling) * share;
                volts[i] = y;
                draw = std::max (draw, std::abs (y));
            }
            ceilingLoad = l;
            l += (draw > l ? attack[count] : release[count]) * (draw - l);
        }
        saturation = clipper;
        load = l;
        loadAGroupEarlier = ceilingLoad;
    }

private:
    static constexpr int sagGroup = 4; // samples under one ceiling

    double rate = 48000.0;
    OnePole presenceFilter;
    float presenceLift = 0.0f;
    float headroom = 1.0f, sagDepth = 0.0f;
    float attack[sagGroup + 1] {}, release[sagGroup + 1] {}; // the load's step towards the draw after so many samples
    float load = 0.0f;
    float loadAGroupEarlier = 0.0f;
    AveragedSoftClipper saturation;
};
} // namespace dunmere
