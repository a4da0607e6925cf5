#pragma once

#include "engine/Engine.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace dunmere
{
// Knobs fully open: the instrument's reference setting.
inline constexpr PickupControls openControls { 10.0f, 10.0f, 10.0f, 10.0f };

// One sample of a voice or of the six strings: a run of one.
inline float renderSample (StringVoice& voice, int pickup, const PickupControls& controls)
{
    float out = 0.0f;
    voice.renderRun (pickup, controls, &out, 1);
    return out;
}

inline float renderSample (StringBank& bank, int pickup, const PickupControls& controls)
{
    float out = 0.0f;
    bank.renderRun (pickup, controls, &out, 1);
    return out;
}

// A voice on string s, prepared, playing note with its pluck rise long decayed,
// so its coefficients describe the plain fretted string.
inline StringVoice settledVoice (int stringIndex, int note, int articulation, double sampleRate = 44100.0, float velocity = 0.8f)
{
    StringVoice voice (stringIndex);
    voice.prepare (sampleRate);
    voice.start (note, velocity, articulation, 1.0f);
    voice.note.time = 10.0f;
    voice.updateCoefficients (bridgePickup, openControls);
    return voice;
}

inline std::vector<float> renderVoice (StringVoice& voice, int samples, int pickup = bridgePickup, const PickupControls& controls = openControls)
{
    std::vector<float> out ((size_t)samples);
    for (auto& x : out)
        x = renderSample (voice, pickup, controls);
    return out;
}

inline std::vector<float> renderBank (StringBank& bank, int samples, int pickup = bridgePickup, const PickupControls& controls = openControls)
{
    std::vector<float> out ((size_t)samples);
    for (auto& x : out)
        x = renderSample (bank, pickup, controls);
    return out;
}

// Magnitude of one frequency component of a signal (a single DFT bin, Hann windowed).
// The window's and the bin's phases advance by rotation, two sines per call
// instead of three per sample: the searches call this thousands of times, and
// under an emulator every sine costs. The rotations drift by about n ulps,
// far below anything a measurement here resolves.
inline double componentMagnitude (const std::vector<float>& signal, double frequency, double sampleRate)
{
    const auto n = signal.size();
    const auto binStep = 2.0 * std::numbers::pi * frequency / sampleRate;
    const auto windowStep = 2.0 * std::numbers::pi / (double)(n - 1);
    const std::complex<double> binRotation { std::cos (binStep), -std::sin (binStep) };
    const std::complex<double> windowRotation { std::cos (windowStep), std::sin (windowStep) };
    std::complex<double> bin { 1.0, 0.0 };
    std::complex<double> windowPhase { 1.0, 0.0 };
    std::complex<double> sum { 0.0, 0.0 };
    for (size_t k = 0; k < n; ++k)
    {
        const auto window = 0.5 - 0.5 * windowPhase.real();
        sum += window * (double)signal[k] * bin;
        bin *= binRotation;
        windowPhase *= windowRotation;
    }
    return std::abs (sum) / (double)n;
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
    voice.note.time = 10.0f;
    voice.updateCoefficients (bridgePickup, openControls);
    return voice;
}
} // namespace dunmere
