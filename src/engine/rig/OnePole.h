#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dunmere
{
// A first-order low-pass on a trapezoidal integrator; the high-pass is its
// input minus its output.
//
// The integrator's state is carried as s' = keep s + (1 - keep) x rather than
// through the integrator's own steps: the same filter, but one multiply and
// one add from state to state, so a run goes twice as fast. With the input's
// share taken as 1 - keep, the low-pass passes DC exactly.
class OnePole
{
public:
    // The corner, prewarped so that it falls where asked.
    void setCorner (double sampleRate, double hz) { setIntegratorGain (std::tan (std::numbers::pi * std::min (hz, 0.45 * sampleRate) / sampleRate)); }
    // The integrator's gain per sample, g: the pole's angular frequency over
    // twice the sample rate, or the tangent of a prewarped corner.
    void setIntegratorGain (double g)
    {
        gain = (float)(g / (1.0 + g));
        keep = (float)(1.0 - 2.0 * g / (1.0 + g));
        feed = 1.0f - keep;
    }
    void reset() { state = 0.0f; }

    float lowPass (float x) { return step (x, state); }
    float highPass (float x) { return x - lowPass (x); }

    // In place over a run: the state stays in a register through the loop.
    void highPass (float* samples, int length)
    {
        auto s = state;
        for (int i = 0; i < length; ++i)
            samples[i] -= step (samples[i], s);
        state = s;
    }
    // x plus share times x high-passed, in place.
    void addHighPass (float* samples, int length, float share)
    {
        auto s = state;
        for (int i = 0; i < length; ++i)
        {
            const auto x = samples[i];
            samples[i] = x + share * (x - step (x, s));
        }
        state = s;
    }

    // In place over a run, through first and then second, side by side.
    static void lowPassTwice (OnePole& first, OnePole& second, float* samples, int length)
    {
        auto s1 = first.state;
        auto s2 = second.state;
        for (int i = 0; i < length; ++i)
            samples[i] = second.step (first.step (samples[i], s1), s2);
        first.state = s1;
        second.state = s2;
    }

private:
    // One sample from state s: the low-pass's output, and s moved on.
    float step (float x, float& s) const
    {
        const auto y = s + gain * (x - s);
        s = keep * s + feed * x;
        return y;
    }

    float gain = 0.0f; // g / (1 + g), the output's share of the step
    float keep = 1.0f; // the state's share of itself per sample
    float feed = 0.0f; // the input's share of the state
    float state = 0.0f;
};
} // namespace dunmere
