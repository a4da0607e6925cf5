#pragma once

#include "processor/rig/Amp.h"
#include "processor/rig/Rig.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dunmere
{
inline constexpr int rigTestRun = 256;

inline std::vector<float> sine (double hz, float amplitude, double rate, int samples)
{
    std::vector<float> out ((size_t)samples);
    for (int n = 0; n < samples; ++n)
        out[(size_t)n] = amplitude * (float)std::sin (2.0 * std::numbers::pi * hz * n / rate);
    return out;
}

// The amp alone (no cabinet, no effects) over a whole signal.
inline std::vector<float> throughAmp (const RigSettings& settings, double rate, std::vector<float> signal)
{
    Amp amp;
    amp.prepare (rate, rigTestRun);
    amp.setSettings (settings);
    amp.reset();
    for (size_t start = 0; start < signal.size(); start += rigTestRun)
        amp.process (signal.data() + start, (int)std::min<size_t> (rigTestRun, signal.size() - start));
    return signal;
}

// Power spectrum in decibels of a Blackman-Harris window of 2^order samples
// starting at offset; bin k is k rate / 2^order.
inline std::vector<double> spectrumDb (const std::vector<float>& signal, size_t offset, int order)
{
    const auto size = (size_t)1 << order;
    std::vector<float> data (2 * size, 0.0f);
    for (size_t n = 0; n < size; ++n)
    {
        const auto x = 2.0 * std::numbers::pi * (double)n / (double)size;
        const auto window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        data[n] = (float)(window * signal[offset + n]);
    }
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> db (size / 2);
    for (size_t k = 0; k < size / 2; ++k)
        db[k] = 20.0 * std::log10 (std::max (1e-30, (double)data[k]));
    return db;
}
} // namespace dunmere
