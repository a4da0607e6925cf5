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

    // In place over a run: the state stays in a register through the loop.
    void highPass (float* samples, int length)
    {
        auto s = state;
        for (int i = 0; i < length; ++i)
        {
            const auto x = samples[i];
            const auto v = (x - s) * gain;
            const auto y = v + s;
            s = y + v;
            samples[i] = x - y;
        }
        state = s;
    }
    // x plus share times x high-passed, in place.
    void addHighPass (float* samples, int length, float share)
    {
        auto s = state;
        for (int i = 0; i < length; ++i)
        {
            const auto x = samples[i];
            const auto v = (x - s) * gain;
            const auto y = v + s;
            s = y + v;
            samples[i] = x + share * (x - y);
        }
        state = s;
    }

    // In place over a run, through first and then second, side by side.
    static void lowPassTwice (OnePole& first, OnePole& second, float* samples, int length)
    {
        auto s1 = first.state;
        auto s2 = second.state;
        for (int i = 0; i < length; ++i)
        {
            const auto v1 = (samples[i] - s1) * first.gain;
            const auto y1 = v1 + s1;
            s1 = y1 + v1;
            const auto v2 = (y1 - s2) * second.gain;
            const auto y2 = v2 + s2;
            s2 = y2 + v2;
            samples[i] = y2;
        }
        first.state = s1;
        second.state = s2;
    }

private:
    float gain = 0.0f;
    float state = 0.0f;
};
} // namespace dunmere
