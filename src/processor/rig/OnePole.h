#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dunmere
{
// A first-order low-pass on a trapezoidal integrator; the high-pass is its
// input minus its output.
class OnePole
{
public:
    void setCorner (double sampleRate, double hz)
    {
        const auto g = std::tan (std::numbers::pi * std::min (hz, 0.45 * sampleRate) / sampleRate);
        gain = (float)(g / (1.0 + g));
    }
    void reset() { state = 0.0f; }

    float lowPass (float x)
    {
        const auto v = (x - state) * gain;
        const auto y = v + state;
        state = y + v;
        return y;
    }
    float highPass (float x) { return x - lowPass (x); }

private:
    float gain = 0.0f;
    float state = 0.0f;
};
} // namespace dunmere
