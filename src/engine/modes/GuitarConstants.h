#pragma once

#include <array>

namespace dunmere
{
// The modelled guitar's pickups, circuit and body, and the limits of its mode
// bank: every physical constant the engine uses, in one place. The laws that
// use them are in ModeLaws.h.

// One humbucker's coil pair as the circuit sees it.
struct PickupCoil
{
    float resistance;  // ohm
    float inductance;  // henry
    float capacitance; // farad
};

inline constexpr int bridgeCoil = 0;
inline constexpr int neckCoil = 1;

inline constexpr std::array<PickupCoil, 2> pickupCoils { PickupCoil { 7900.0f, 4.35f, 1.15e-10f }, PickupCoil { 7400.0f, 3.95f, 1.1e-10f } };
inline constexpr std::array<float, 2> pickupLevels { 1.0f, 0.95f * 0.95f };   // relative to the bridge humbucker
inline constexpr std::array<double, 2> pickupCentreMetres { 0.0415, 0.1585 }; // from the bridge
inline constexpr double coilOffsetMetres = 0.009;                             // each coil of a humbucker either side of its centre
inline constexpr double apertureMetres = 0.01;                                // width of the magnetic window

// What the pickups drive.
inline constexpr double inputConductance = 1e-6;     // clean DI input, 1 Mohm
inline constexpr double cableCapacitance = 4.7e-10;  // 470 pF
inline constexpr double volumePotConductance = 2e-6; // 500 kohm, per connected pickup
inline constexpr double toneCapacitance = 2.2e-8;    // 22 nF
inline constexpr double toneSeriesOhms = 1000.0;
inline constexpr double tonePotOhms = 499000.0;
inline constexpr double volumeTaperExponent = 1.75; // audio taper of the volume pots
inline constexpr float knobTop = 10.0f;             // knob value of a fully open pot

// The circuit's magnitude scales noise transients; kept in this range.
inline constexpr float smallestChainGain = 0.05f;
inline constexpr float largestChainGain = 1.35f;

// The second polarisation of every mode is read out at this fraction of the
// first's level, and weighs as much in the test for a silent string.
inline constexpr float polarisation2Level = 0.3f;

// The second polarisation sounds a little sharp of the first: by
// lowString + span * (string / 5) cents on every mode, and by this much more
// per square root of the mode number (the string's uneven support).
inline constexpr float polarisation2DetuneLowStringCents = 0.48f;
inline constexpr float polarisation2DetuneSpanCents = 0.18f; // from the low E to the high E string
inline constexpr float polarisation2DetuneCentsPerRootHarmonic = 0.018f;
inline constexpr float centsPerOctave = 1200.0f;

// It also decays faster than the first, by this ratio of decay rates, rising
// from the low E to the high E string.
inline constexpr float polarisation2DecayRatioLowString = 1.035f;
inline constexpr float polarisation2DecayRatioSpan = 0.025f;

// A dead note: the fretting hand rests on the string without stopping it, and
// adds a flat damping plus one that grows with the square of the wavenumber.
inline constexpr float deadNoteDecayRate = 38.0f;                    // 1/s on every mode
inline constexpr float deadNoteDecayPerWavenumberSquared = 0.00075f; // 1/s per (rad/m)^2

// The finger sliding along the string rubs energy out of every mode, the more
// the higher the mode: (floor + sqrt (n) * perRootHarmonic) times the glide's
// friction envelope, in 1/s.
inline constexpr float glideFrictionFloor = 0.18f;
inline constexpr float glideFrictionPerRootHarmonic = 0.055f;

// Modes fade out between these fractions of the sample rate; none is created above the upper one.
inline constexpr float nyquistFadeStart = 0.4f;
inline constexpr float modeFrequencyLimit = 0.48f;

// Decay rate (1/s) the guitar body adds around one of its resonances.
struct BodyResonance
{
    float centreHz;
    float halfWidthHz;
    float decayRate;
};

inline constexpr std::array<BodyResonance, 4> bodyResonances { BodyResonance { 96.0f, 28.0f, 0.115f },
                                                               BodyResonance { 188.0f, 48.0f, 0.09f },
                                                               BodyResonance { 315.0f, 72.0f, 0.07f },
                                                               BodyResonance { 510.0f, 120.0f, 0.05f } };
inline constexpr float bodyFloorDecayRate = 0.016f; // 1/s at every frequency
// The body's damping scales from the low E string to the high E string.
inline constexpr float bodyScaleLowString = 0.9f;
inline constexpr float bodyScaleSpan = 0.2f;
} // namespace dunmere
