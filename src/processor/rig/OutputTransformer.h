#pragma once

#include "engine/rig/OnePole.h"

#include <cmath>
#include <numbers>

namespace dunmere
{
// The output transformer: it passes no DC (a first-order high-pass at 10 Hz),
// and its top end is an eighth-order Butterworth low-pass, four
// state-variable sections on trapezoidal integrators. In the amp the top end
// also clears the band just above the host's Nyquist frequency, which the
// half-band decimation filters would otherwise let fold back.
class OutputTransformer
{
public:
    static constexpr double cornerHz = 12000.0;
    static constexpr double lowCornerHz = 10.0;

    void prepare (double sampleRate)
    {
        // The poles of an eighth-order Butterworth: Q = 1 / (2 cos(theta)).
        const auto g = std::tan (std::numbers::pi * cornerHz / sampleRate);
        for (int i = 0; i < sections; ++i)
        {
            const auto theta = std::numbers::pi * (2.0 * i + 1.0) / (4.0 * sections);
            const auto k = 2.0 * std::cos (theta);
            const auto a1 = 1.0 / (1.0 + g * (g + k));
            coefficients[i] = { (float)(g * a1), (float)(g * g * a1), (float)(2.0 * a1 - 1.0), (float)(2.0 * g * a1) };
        }
        dcBlocker.setCorner (sampleRate, lowCornerHz);
        reset();
    }

    void reset()
    {
        for (auto& s : states)
            s = { 0.0f, 0.0f };
        dcBlocker.reset();
    }

    // In place over a run. The sections run side by side, sample by sample,
    // with every state in a register: a section's state feeds only itself,
    // so the processor overlaps one sample's later sections with the next
    // sample's earlier ones.
    void process (float* samples, int length)
    {
        float s1[sections], s2[sections];
        for (int k = 0; k < sections; ++k)
        {
            s1[k] = states[k].s1;
            s2[k] = states[k].s2;
        }
        auto lowEnd = dcBlocker;
        for (int i = 0; i < length; ++i)
        {
            auto x = lowEnd.highPass (samples[i]);
            for (int k = 0; k < sections; ++k)
            {
                const auto& [a2, a3, keep1, feed1] = coefficients[k];
                const auto v3 = x - s2[k];
                const auto v2 = s2[k] + a2 * s1[k] + a3 * v3;
                s1[k] = keep1 * s1[k] + feed1 * v3; // 2 (a1 s1 + a2 v3) - s1
                s2[k] = 2.0f * v2 - s2[k];
                x = v2;
            }
            samples[i] = x;
        }
        for (int k = 0; k < sections; ++k)
            states[k] = { s1[k], s2[k] };
        dcBlocker = lowEnd;
    }

private:
    static constexpr int sections = 4;
    struct Coefficients
    {
        float a2, a3;
        float keep1, feed1; // the first integrator's next state from its last and the input: 2 a1 - 1 and 2 a2
    };
    struct State
    {
        float s1, s2;
    };
    Coefficients coefficients[sections] {};
    State states[sections] {};
    OnePole dcBlocker;
};
} // namespace dunmere
