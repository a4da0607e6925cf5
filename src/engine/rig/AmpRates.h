#pragma once

namespace dunmere
{
// The amp's nonlinear stages, and the tone stack between them, run at the
// host rate times 2^stages, at least 176.4 kHz: 4x at 44.1 and 48 kHz, 2x at
// 88.2, 96, 176.4 and 192 kHz. Distortion products then fold back only from
// well above the audio band, and the bilinear transform's frequency warping
// stays near a percent up to 10 kHz.
inline constexpr double minimumAmpRate = 176400.0;
inline constexpr int maximumOversamplingStages = 3;

constexpr int ampOversamplingStages (double hostRate)
{
    int stages = 1;
    while (stages < maximumOversamplingStages && hostRate * (double)(1 << stages) < minimumAmpRate)
        ++stages;
    return stages;
}

constexpr double ampRate (double hostRate) { return hostRate * (double)(1 << ampOversamplingStages (hostRate)); }
} // namespace dunmere
