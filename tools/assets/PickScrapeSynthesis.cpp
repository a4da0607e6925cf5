#include "PickScrapeSynthesis.h"

#include "engine/strings/StringTuning.h"

#include <array>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double fs = scrapes::sampleRate;

constexpr double bridgePickupMetres = 0.042; // from the bridge saddle
constexpr double neckPickupMetres = 0.158;
constexpr double inharmonicity = 0.00012;

constexpr int modeCount = 48;
constexpr double highestModeHz = 14000.0;
constexpr int coefficientInterval = 8; // samples between mode-frequency updates

constexpr double pickupResonanceHz = 3400.0; // humbucker and cable into a clean DI
constexpr double pickupResonanceQ = 1.5;
constexpr double lowCutHz = 35.0;
constexpr double lowCutQ = 0.7071;

constexpr double peakLevel = 0.708;     // -3 dBFS
constexpr double endFadeSeconds = 0.12; // to digital silence at the last frame
// Decay of the lowest mode: short while the pick presses into the string,
// long once the string rings free.
constexpr double contactDecaySeconds = 0.04;
constexpr double openDecaySeconds = 1.0;
// How hard the string springs back when the pick leaves it: a flick off
// a firmly pressed string rings it, easing off slowly hardly does.
constexpr double releaseSnap = 5.0;
constexpr double pressureMemorySeconds = 0.01;

struct WoundString
{
    double openHz;
    double windingPitchMetres; // wrap-wire diameter: the spacing of the clicks
    double leftShare;          // how much of this string the left channel hears
    double clickWeight;
};

// The low E (.046, wrap about .014 in) and A (.036, wrap about .011 in).
constexpr std::array<WoundString, 2> woundStrings { WoundString { 82.407, 0.00036, 0.62, 1.0 }, WoundString { 110.0, 0.00028, 0.38, 0.8 } };

double waveSpeed (const WoundString& string) { return 2.0 * scaleLengthMetres * string.openHz; }

// One moment of the hand: speed along the string and pressure of the pick.
struct GesturePoint
{
    double seconds;
    double speedMetresPerSecond;
    double pressure; // 0 lifted, 1 a firm scrape
};

struct Gesture
{
    std::vector<GesturePoint> points; // the pick touches from the first point to the last
    double startMetres;               // pick position, from the bridge
    double direction;                 // +1 towards the nut
    int frames;
    juce::int64 seed;
};

// Smooth (raised-cosine) interpolation between the gesture's points.
GesturePoint handAt (const Gesture& gesture, double seconds)
{
    const auto& points = gesture.points;
    if (seconds <= points.front().seconds || seconds >= points.back().seconds)
        return { seconds, 0.0, 0.0 };

    size_t next = 1;
    while (points[next].seconds < seconds)
        ++next;

    const auto& a = points[next - 1];
    const auto& b = points[next];
    const auto u = (seconds - a.seconds) / (b.seconds - a.seconds);
    const auto smooth = 0.5 - 0.5 * std::cos (pi * u);
    return { seconds, a.speedMetresPerSecond + (b.speedMetresPerSecond - a.speedMetresPerSecond) * smooth, a.pressure + (b.pressure - a.pressure) * smooth };
}

// How strongly the two pickups see mode n of a vibrating stretch of length L
// that ends at the bridge: the mode shape at each pickup, halved.
double pickupWeight (int n, double lengthMetres)
{
    const auto shapeAt = [&] (double position) { return position < lengthMetres ? std::sin (n * pi * position / lengthMetres) : 0.0; };
    return 0.5 * (shapeAt (bridgePickupMetres) + shapeAt (neckPickupMetres));
}

// A bank of decaying complex resonators whose frequencies may change while they ring.
class ModeBank
{
public:
    void tune (double fundamentalHz, double contactDamping)
    {
        for (int i = 0; i < modeCount; ++i)
        {
            const auto n = i + 1;
            const auto hz = n * fundamentalHz * std::sqrt (1.0 + inharmonicity * n * n);
            const auto decaySeconds = contactDamping / (1.0 + 0.12 * n);
            const auto radius = hz < highestModeHz ? std::exp (-1.0 / (decaySeconds * fs)) : 0.0;
            rotation[(size_t)i] = std::polar (radius, twoPi * hz / fs);
        }
    }

    void setWeights (const std::array<double, modeCount>& newWeights) { weights = newWeights; }

    double process (double input)
    {
        double out = 0.0;
        for (size_t i = 0; i < modeCount; ++i)
        {
            state[i] = state[i] * rotation[i] + input;
            out += weights[i] * state[i].imag();
        }
        return out;
    }

private:
    std::array<std::complex<double>, modeCount> state {};
    std::array<std::complex<double>, modeCount> rotation {};
    std::array<double, modeCount> weights {};
};

// One string under the pick: its click train, its friction noise and the
// modes of the stretch between pick and bridge.
class ScrapedString
{
public:
    ScrapedString (const WoundString& s, juce::int64 seed) :
        string (s),
        random (seed)
    {
        nextThreshold();
    }

    double process (const GesturePoint& hand, double pickMetres, bool retune)
    {
        if (retune && hand.pressure > 0.0)
        {
            contactLength = pickMetres;
            segment.tune (waveSpeed (string) / (2.0 * contactLength), contactDecaySeconds);

            std::array<double, modeCount> weights {};
            for (int i = 0; i < modeCount; ++i)
                weights[(size_t)i] = pickupWeight (i + 1, contactLength) / std::sqrt ((double)(i + 1));
            segment.setWeights (weights);
        }

        double excitation = 0.0;

        if (hand.pressure > 0.0)
        {
            phase += hand.speedMetresPerSecond / string.windingPitchMetres / fs;
            if (phase >= threshold)
            {
                phase -= threshold;
                nextThreshold();
                const auto firmness = std::sqrt (std::min (1.0, hand.speedMetresPerSecond / 0.25));
                excitation += string.clickWeight * hand.pressure * firmness * (0.7 + 0.6 * random.nextDouble());
            }

            excitation += 0.05 * hand.pressure * std::min (1.0, hand.speedMetresPerSecond / 0.5) * (2.0 * random.nextDouble() - 1.0);
            recentPressure += (hand.pressure - recentPressure) * pressureFollow;
            wasTouching = true;
        }
        else if (wasTouching)
        {
            liftOff();
        }

        const auto release = std::exchange (pendingRelease, 0.0);
        return segment.process (excitation) + openString.process (release);
    }

private:
    // Stick and slip are never perfectly regular: each winding takes a little
    // more or less than its nominal share of the travel.
    void nextThreshold() { threshold = 1.0 + 0.05 * (random.nextDouble() - 0.5); }

    // The pick leaves the string, which now rings along its whole length,
    // plucked where the pick left it.
    void liftOff()
    {
        wasTouching = false;
        openString.tune (string.openHz, openDecaySeconds);

        std::array<double, modeCount> weights {};
        for (int i = 0; i < modeCount; ++i)
        {
            const auto n = i + 1;
            const auto pluck = std::sin (n * pi * contactLength / scaleLengthMetres) / n;
            weights[(size_t)i] = pluck * pickupWeight (n, scaleLengthMetres);
        }
        openString.setWeights (weights);
        pendingRelease = releaseSnap * recentPressure;
    }

    WoundString string;
    juce::Random random;
    ModeBank segment;
    ModeBank openString;
    double phase = 0.0;
    double threshold = 1.0;
    double contactLength = scaleLengthMetres;
    double recentPressure = 0.0; // the pressure of the last few milliseconds
    const double pressureFollow = 1.0 - std::exp (-1.0 / (pressureMemorySeconds * fs));
    double pendingRelease = 0.0;
    bool wasTouching = false;
};

// The humbuckers' electrical resonance and a low cut against any DC.
class PickupChain
{
public:
    PickupChain()
    {
        resonance.setCoefficients (juce::IIRCoefficients::makeLowPass (fs, pickupResonanceHz, pickupResonanceQ));
        lowCut.setCoefficients (juce::IIRCoefficients::makeHighPass (fs, lowCutHz, lowCutQ));
    }

    void process (float* samples, int count)
    {
        resonance.processSamples (samples, count);
        lowCut.processSamples (samples, count);
    }

private:
    juce::IIRFilter resonance;
    juce::IIRFilter lowCut;
};

void fadeToSilence (juce::AudioBuffer<float>& audio)
{
    const auto frames = audio.getNumSamples();
    const auto fadeFrames = (int)(endFadeSeconds * fs);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        auto* s = audio.getWritePointer (channel);
        for (int i = 0; i < fadeFrames; ++i)
        {
            const auto framesFromEnd = i; // 0 at the last frame
            s[frames - 1 - i] *= (float)(0.5 - 0.5 * std::cos (pi * framesFromEnd / fadeFrames));
        }
    }
}

void normalise (juce::AudioBuffer<float>& audio)
{
    const auto peak = std::max (audio.getMagnitude (0, 0, audio.getNumSamples()), audio.getMagnitude (1, 0, audio.getNumSamples()));
    if (peak > 0.0f)
        audio.applyGain ((float)(peakLevel / peak));
}

juce::AudioBuffer<float> render (const Gesture& gesture)
{
    std::vector<ScrapedString> strings;
    for (size_t i = 0; i < woundStrings.size(); ++i)
        strings.emplace_back (woundStrings[i], gesture.seed + (juce::int64)i * 7919);

    juce::AudioBuffer<float> audio (2, gesture.frames);
    audio.clear();

    auto pickMetres = gesture.startMetres;

    for (int frame = 0; frame < gesture.frames; ++frame)
    {
        const auto hand = handAt (gesture, frame / fs);
        pickMetres += gesture.direction * hand.speedMetresPerSecond / fs;
        const auto retune = frame % coefficientInterval == 0;

        for (size_t i = 0; i < strings.size(); ++i)
        {
            const auto value = strings[i].process (hand, pickMetres, retune);
            const auto share = woundStrings[i].leftShare;
            audio.addSample (0, frame, (float)(value * share));
            audio.addSample (1, frame, (float)(value * (1.0 - share)));
        }
    }

    for (int channel = 0; channel < 2; ++channel)
        PickupChain().process (audio.getWritePointer (channel), gesture.frames);

    normalise (audio);
    fadeToSilence (audio);
    return audio;
}
} // namespace

namespace scrapes
{
juce::AudioBuffer<float> synthesiseShortScrape()
{
    const Gesture gesture { {
                                { 0.010, 0.04, 0.0 },
                                { 0.030, 0.52, 1.0 },
                                { 0.090, 0.80, 1.0 },
                                { 0.220, 0.68, 0.95 },
                                { 0.450, 0.44, 0.9 },
                                { 0.720, 0.26, 0.8 },
                                { 0.930, 0.15, 0.6 },
                                { 0.985, 0.12, 0.55 },
                                { 1.000, 0.10, 0.0 },
                            },
                            0.17,
                            1.0,
                            shortScrapeFrames,
                            0x5c7a9e11 };
    return render (gesture);
}

juce::AudioBuffer<float> synthesiseLongScrape()
{
    const Gesture gesture { {
                                { 0.030, 0.01, 0.0 },
                                { 0.150, 0.05, 0.85 },
                                { 0.800, 0.075, 1.0 },
                                { 1.500, 0.030, 0.9 },
                                { 2.300, 0.022, 0.85 },
                                { 2.800, 0.110, 1.0 },
                                { 3.400, 0.125, 1.0 },
                                { 4.000, 0.045, 0.9 },
                                { 4.900, 0.030, 0.8 },
                                { 5.500, 0.085, 0.95 },
                                { 6.300, 0.055, 0.9 },
                                { 7.000, 0.028, 0.7 },
                                { 7.300, 0.020, 0.0 },
                            },
                            0.17,
                            1.0,
                            longScrapeFrames,
                            0x2f41d3b7 };
    return render (gesture);
}
} // namespace scrapes
} // namespace dunmere
