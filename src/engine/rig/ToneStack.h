#pragma once

#include "engine/rig/OnePole.h"

namespace dunmere
{
// The parts of the passive treble/middle/bass stack: r1 the treble pot, r2
// the bass pot, r3 the middle pot, r4 the slope resistor (ohms); c1 the
// treble cap, c2 the bass cap, c3 the middle cap (farads).
struct ToneStackComponents
{
    double r1, r2, r3, r4;
    double c1, c2, c3;
};

// The stacks of the three amp voicings, in the voicings' order.
inline constexpr ToneStackComponents tweedToneStack { 250e3, 1e6, 25e3, 56e3, 250e-12, 20e-9, 20e-9 };
inline constexpr ToneStackComponents britishToneStack { 220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9 };
inline constexpr ToneStackComponents americanCleanToneStack { 250e3, 250e3, 10e3, 100e3, 120e-12, 100e-9, 47e-9 };

// Where the three wipers sit, each 0..1: the share of the treble pot below its
// wiper, of the middle pot below its wiper, of the bass pot in circuit.
struct ToneStackPots
{
    double treble, middle, bass;
};

// The amps fit audio-taper pots to all three controls: a knob's 0..10 turns
// into the share of the track below the wiper along an exponential law that
// passes 10 % at mid rotation, as the common "A" taper does.
double audioTaperPosition (double knob);
ToneStackPots potsForKnobs (double treble, double middle, double bass);

// H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3), the stack
// driven from a low impedance and loaded by a high one.
struct ToneStackResponse
{
    double b1, b2, b3;
    double a1, a2, a3;
};
ToneStackResponse toneStackResponse (const ToneStackComponents& parts, const ToneStackPots& pots);

// The stack as a digital filter, the analog response carried over by the
// bilinear transform. The three poles of the RC network are real: the one
// nearest zero goes with the zero at DC into a one-pole high-pass, the other
// two with the remaining zeros into a state-variable section whose low, band
// and high outputs are mixed. Both run on trapezoidal integrators (the
// bilinear transform, integrator by integrator), whose states stay
// well-scaled as the poles crowd towards z = 1 at high sample rates, so the
// filter stays accurate in single precision up to 192 kHz.
class ToneStack
{
public:
    void prepare (double sampleRate);
    void reset();

    // Coefficients are worked out in double precision here, never per sample.
    void setCircuit (const ToneStackComponents& parts, const ToneStackPots& pots);

    float process (float x)
    {
        process (&x, 1);
        return x;
    }

    // In place over a run, every state in a register; the one-pole's and the
    // section's states each feed only themselves, so successive samples overlap.
    void process (float* samples, int length)
    {
        auto lowest = lowestPole; // in a register through the loop
        auto s0 = state[0];
        auto s1 = state[1];
        for (int i = 0; i < length; ++i)
        {
            // s / (s + w): the lowest pole with the zero at DC.
            const auto h = lowest.highPass (samples[i]);

            // The remaining pair and zeros.
            const auto v3 = h - s1;
            const auto v1 = svfA1 * s0 + svfA2 * v3;
            const auto v2 = s1 + svfA2 * s0 + svfA3 * v3;
            s0 = svfKeep0 * s0 + svfFeed0 * v3; // 2 v1 - s0, one multiply and add from s0
            s1 = 2.0f * v2 - s1;
            samples[i] = lowMix * v2 + bandMix * v1 + highMix * (h - damping * v1 - v2);
        }
        lowestPole = lowest;
        state[0] = s0;
        state[1] = s1;
    }

private:
    double rate = 48000.0;
    OnePole lowestPole; // its high-pass, with the zero at DC
    float svfA1 = 1.0f, svfA2 = 0.0f, svfA3 = 0.0f, damping = 2.0f;
    float svfKeep0 = 1.0f, svfFeed0 = 0.0f; // 2 a1 - 1 and 2 a2
    float lowMix = 0.0f, bandMix = 0.0f, highMix = 0.0f;
    float state[2] {};
};
} // namespace dunmere
