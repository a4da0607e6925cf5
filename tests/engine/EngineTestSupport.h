#pragma once

#include "engine/Engine.h"

#include <cmath>
#include <numbers>
#include <vector>

// Knobs fully open: the instrument's reference setting.
inline constexpr PickupControls openControls { 10.0f, 10.0f, 10.0f, 10.0f };

// A voice on string s, prepared, playing note with its pluck rise long decayed,
// so its coefficients describe the plain fretted string.
inline StringVoice settledVoice (int stringIndex, int note, int articulation, double sampleRate = 44100.0, float velocity = 0.8f)
{
    StringVoice voice (stringIndex);
    voice.prepare (sampleRate);
    voice.start (note, velocity, articulation, 1.0f);
    voice.noteTime = 10.0f;
    voice.updateCoefficients (bridgePickup, openControls);
    return voice;
}

inline std::vector<float> renderVoice (StringVoice& voice, int samples, int pickup = bridgePickup, const PickupControls& controls = openControls)
{
    std::vector<float> out ((size_t)samples);
    for (auto& x : out)
        x = voice.renderSample (pickup, controls);
    return out;
}

inline std::vector<float> renderBank (StringBank& bank, int samples, int pickup = bridgePickup, const PickupControls& controls = openControls)
{
    std::vector<float> out ((size_t)samples);
    for (auto& x : out)
        x = bank.renderSample (pickup, controls);
    return out;
}

// Magnitude of one frequency component of a signal (a single DFT bin, Hann windowed).
inline double componentMagnitude (const std::vector<float>& signal, double frequency, double sampleRate)
{
    double re = 0.0;
    double im = 0.0;
    const auto n = signal.size();
    for (size_t k = 0; k < n; ++k)
    {
        const auto window = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double)k / (double)(n - 1));
        const auto angle = 2.0 * std::numbers::pi * frequency * (double)k / sampleRate;
        re += window * signal[k] * std::cos (angle);
        im -= window * signal[k] * std::sin (angle);
    }
    return std::hypot (re, im) / (double)n;
}

inline float peakOf (const std::vector<float>& signal)
{
    float peak = 0.0f;
    for (auto x : signal)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// The frequency of the strongest component within +/- searchCents of a guess:
// the peak of a Hann-windowed DFT scanned on a one-cent grid, refined by a
// parabola through the three bins around the best.
inline double estimatePeakFrequency (const std::vector<float>& signal, double guessHz, double sampleRate, double searchCents = 60.0)
{
    auto at = [&] (double cents) { return componentMagnitude (signal, guessHz * std::pow (2.0, cents / 1200.0), sampleRate); };
    auto bestCents = -searchCents;
    auto best = 0.0;
    for (auto cents = -searchCents; cents <= searchCents; cents += 1.0)
        if (const auto m = at (cents); m > best)
        {
            best = m;
            bestCents = cents;
        }
    const auto below = at (bestCents - 1.0);
    const auto above = at (bestCents + 1.0);
    const auto curvature = below - 2.0 * best + above;
    const auto offset = curvature < 0.0 ? 0.5 * (below - above) / curvature : 0.0;
    return guessHz * std::pow (2.0, (bestCents + offset) / 1200.0);
}

inline double centsBetween (double hz, double referenceHz) { return 1200.0 * std::log2 (hz / referenceHz); }

// A voice set up with a tuning and capo, playing note with its pluck rise decayed.
inline StringVoice settledTunedVoice (int stringIndex, int nutNote, int capoFret, int note, double sampleRate = 44100.0)
{
    StringVoice voice (stringIndex);
    voice.prepare (sampleRate);
    voice.setSetup (nutNote, capoFret);
    voice.start (note, 0.8f, 0, 1.0f);
    voice.noteTime = 10.0f;
    voice.updateCoefficients (bridgePickup, openControls);
    return voice;
}
