/*
 * Builds mono loudspeaker impulse responses at 48 kHz from a SpeakerCabinet description.
 * synthesise turns the description into a chain of biquads, runs a single unit sample through it,
 * adds a delayed, filtered copy for the floor, fades the tail and sets the level last, once the
 * shape is final. The preset functions only fill in descriptions. Filter state lives inside each
 * Biquad, so a section serves one signal, fed in order from its first sample.
 */
#include "CabinetImpulses.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace dunmere::cabinets
{
namespace
{
constexpr int responseSamples = 1024; // 21 ms: past it the cone and box are 58 dB down, and each sample costs the convolution
constexpr double speedOfSoundMetresPerSecond = 343.0;
constexpr double micHeightMetres = 0.45; // above the floor, which reflects
constexpr double fadeShare = 0.3;        // the last part of the response fades out
constexpr double normalisingLowHz = 100.0;
constexpr double normalisingHighHz = 5000.0;

// A biquad section in double precision, from the usual cookbook formulas.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    // Transposed direct form II: z1 has to be updated while z2 still holds the previous sample's
    // value, so the two assignments cannot be swapped.
    double process (double x)
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Dividing through by a0 lets process leave it out. The braces fill the members in declaration
    // order and leave z1 and z2 at zero, so a new section starts silent.
    static Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2) { return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 }; }

    static double omega (double hz) { return 2.0 * std::numbers::pi * hz / sampleRate; }

    static Biquad highPass (double hz, double q)
    {
        const auto w = omega (hz), alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return normalised ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    static Biquad lowPass (double hz, double q)
    {
        const auto w = omega (hz), alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return normalised ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // The gain at the centre is a squared, hence 40 rather than 20 in the exponent: 4 dB gives a =
    // 1.259 and a gain of 1.585. At 0 dB numerator and denominator are equal and the section
    // changes nothing.
    static Biquad peak (const Peak& p)
    {
        const auto w = omega (p.hz), alpha = std::sin (w) / (2.0 * p.q), c = std::cos (w), a = std::pow (10.0, p.decibels / 40.0);
        return normalised (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
    }
    static Biquad lowShelf (double hz, double decibels)
    {
        const auto w = omega (hz), a = std::pow (10.0, decibels / 40.0), c = std::cos (w);
        const auto alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        const auto root = 2.0 * std::sqrt (a) * alpha;
        return normalised (a * ((a + 1) - (a - 1) * c + root),
                           2 * a * ((a - 1) - (a + 1) * c),
                           a * ((a + 1) - (a - 1) * c - root),
                           (a + 1) + (a - 1) * c + root,
                           -2 * ((a - 1) + (a + 1) * c),
                           (a + 1) + (a - 1) * c - root);
    }
};

// Takes the chain by value, so running it leaves the caller's filter states at zero.
std::vector<double> filteredImpulse (std::vector<Biquad> chain, int length)
{
    std::vector<double> out ((size_t)length);
    for (int n = 0; n < length; ++n)
    {
        auto x = n == 0 ? 1.0 : 0.0;
        for (auto& section : chain)
            x = section.process (x);
        out[(size_t)n] = x;
    }
    return out;
}
} // namespace

juce::AudioBuffer<float> synthesise (const SpeakerCabinet& cabinet)
{
    std::vector<Biquad> chain;
    chain.push_back (Biquad::highPass (cabinet.coneHz, cabinet.coneQ));
    chain.push_back (Biquad::peak (cabinet.box));
    if (cabinet.openBack)
        chain.push_back (Biquad::lowShelf (cabinet.coneHz * 1.5, -5.0));

    // Off axis the break-up modes beam less towards the microphone and the
    // top rolls off earlier.
    const auto offAxis = std::clamp (cabinet.micAngleDegrees / 90.0, 0.0, 1.0);
    for (const auto& mode : cabinet.breakUp)
        chain.push_back (Biquad::peak ({ mode.hz, mode.decibels * (1.0 - 0.6 * offAxis), mode.q }));
    // At 35 degrees offAxis is 0.39, which brings a roll-off of 4800 Hz down to 3960 Hz.
    const auto topHz = cabinet.rollOffHz * (1.0 - 0.45 * offAxis);
    chain.push_back (Biquad::lowPass (topHz, 0.9));
    chain.push_back (Biquad::lowPass (topHz * 1.1, 0.6));

    // Close up, the microphone's proximity effect lifts the bass.
    const auto proximityDb = 6.0 * std::exp (-cabinet.micDistanceMetres / 0.08);
    // At 0.025 m the lift is 4.4 dB; at 1 m it is practically nothing and the shelf is left out.
    if (proximityDb > 0.1)
        chain.push_back (Biquad::lowShelf (200.0, proximityDb));

    auto direct = filteredImpulse (chain, responseSamples);

    // The floor's reflection arrives later, weaker (longer path) and darker.
    const auto d = cabinet.micDistanceMetres;
    // The reflection travels as if from a mirror image 0.9 m lower: at 1 m the path is 1.345 m, so
    // it arrives 48.3 samples late.
    const auto reflectedPath = std::sqrt (d * d + 4.0 * micHeightMetres * micHeightMetres);
    const auto lagSamples = (reflectedPath - d) / speedOfSoundMetresPerSecond * sampleRate;
    const auto reflectionGain = 0.7 * (d + 0.05) / (reflectedPath + 0.05);
    Biquad floorAbsorption = Biquad::lowPass (3000.0, 0.7);
    std::vector<double> reflected ((size_t)responseSamples, 0.0);
    const auto lag = (int)lagSamples;
    const auto fraction = lagSamples - lag;
    // The bound leaves room for the second tap at n + lag + 1. Each sample is split between two
    // neighbours: a lag of 48.33 puts 67% at 48 and 33% at 49.
    for (int n = 0; n + lag + 1 < responseSamples; ++n)
    {
        const auto y = floorAbsorption.process (direct[(size_t)n]) * reflectionGain;
        reflected[(size_t)(n + lag)] += (1.0 - fraction) * y;
        reflected[(size_t)(n + lag + 1)] += fraction * y;
    }

    std::vector<double> response ((size_t)responseSamples);
    // The fade starts at sample 716 and follows half a cosine to almost zero at 1023, so the
    // response does not end in a step.
    const auto fadeStart = (int)(responseSamples * (1.0 - fadeShare));
    for (int n = 0; n < responseSamples; ++n)
    {
        auto fade = 1.0;
        if (n >= fadeStart)
            fade = 0.5 * (1.0 + std::cos (std::numbers::pi * (n - fadeStart) / (double)(responseSamples - fadeStart)));
        response[(size_t)n] = fade * (direct[(size_t)n] + reflected[(size_t)n]);
    }

    // Unity power gain on average over the guitar's band, so that choosing a
    // cabinet changes the colour rather than the level.
    auto power = 0.0;
    int bands = 0;
    // Sixth-octave steps give 34 frequencies, the last near 4525 Hz, and weight every octave
    // alike.
    for (auto hz = normalisingLowHz; hz <= normalisingHighHz; hz *= std::pow (2.0, 1.0 / 6.0), ++bands)
    {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < responseSamples; ++n)
            sum += response[(size_t)n] * std::polar (1.0, -2.0 * std::numbers::pi * hz * n / sampleRate);
        power += std::norm (sum);
    }
    const auto scale = 1.0 / std::sqrt (power / bands);

    juce::AudioBuffer<float> out (1, responseSamples);
    for (int n = 0; n < responseSamples; ++n)
        out.setSample (0, n, (float)(scale * response[(size_t)n]));
    return out;
}

SpeakerCabinet tweedOpenBack1x12()
{
    return { 95.0, 0.8, { 140.0, 2.0, 1.5 }, true, { { 1600.0, 3.0, 3.0 }, { 2800.0, 4.0, 4.0 }, { 4200.0, 3.0, 5.0 } }, 5500.0, 0.025, 0.0 };
}

SpeakerCabinet britishClosedBack4x12()
{
    return { 80.0, 1.2, { 110.0, 3.0, 1.5 }, false, { { 1400.0, 2.0, 3.0 }, { 2400.0, 5.0, 4.0 }, { 3500.0, 5.0, 5.0 } }, 4800.0, 0.025, 0.0 };
}

SpeakerCabinet britishClosedBack4x12OffAxis()
{
    auto cabinet = britishClosedBack4x12();
    cabinet.micDistanceMetres = 0.05;
    cabinet.micAngleDegrees = 35.0;
    return cabinet;
}

SpeakerCabinet americanOpenBack2x12Room()
{
    // At 1 m the reflection gain is 0.53, against 0.06 at 0.025 m, so the floor is far more
    // audible here.
    return { 90.0, 0.9, { 130.0, 2.0, 1.2 }, true, { { 2000.0, 3.0, 3.0 }, { 3000.0, 3.0, 4.0 }, { 4500.0, 2.0, 5.0 } }, 6000.0, 1.0, 0.0 };
}
} // namespace dunmere::cabinets
