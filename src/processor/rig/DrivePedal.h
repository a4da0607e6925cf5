#pragma once

#include "engine/rig/OnePole.h"
#include "processor/rig/AveragedSoftClipper.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
// The classic mid-hump overdrive: the op-amp's feedback gain acts only above
// its pre-emphasis corner, diodes in the feedback path clip that part softly
// and unevenly, the clean signal is added back, and a tone low-pass and the
// level follow. Volts in, volts out; run at the amp's oversampled rate.
class DrivePedal
{
public:
    void prepare (double sampleRate);
    void reset();

    // Knobs 0..10.
    void setKnobs (float drive, float tone, float level);

    // In place over a run; scratch holds as many samples.
    void process (float* volts, float* scratch, int length)
    {
        std::copy (volts, volts + length, scratch);
        preEmphasis.highPass (scratch, length);
        for (int i = 0; i < length; ++i)
            scratch[i] = scratch[i] * gain / diodeVolts;
        clipper.process (scratch, length);
        for (int i = 0; i < length; ++i)
            volts[i] += diodeVolts * scratch[i];
        OnePole::lowPassTwice (opAmpRollOff, toneFilter, volts, length);
        for (int i = 0; i < length; ++i)
            volts[i] *= outputLevel;
    }

private:
    static constexpr float diodeVolts = 0.6f;
    static constexpr float asymmetry = 0.25f; // the diodes' mismatch, as a bias inside the clipper

    AveragedSoftClipper clipper { asymmetry };

    double rate = 48000.0;
    OnePole preEmphasis, opAmpRollOff, toneFilter;
    float gain = 1.0f;
    float outputLevel = 1.0f;
};
} // namespace dunmere
