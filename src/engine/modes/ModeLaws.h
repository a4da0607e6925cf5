#pragma once

// The laws of the modal string and its pickups, written once for the mode
// loops of every instruction set and for the scalar code beside them. All of
// it has internal linkage and calls no shared inline code, only the C
// library's functions (which GCC and Clang expand as their built-ins), so that
// no function compiled for one instruction set can be picked by the linker for
// another: the C++ overloads of <cmath> are inline code. Written for the
// compiler's vectoriser: no calls, no branches that depend on the mode,
// selects instead.
#include "engine/modes/GuitarConstants.h"
#include "engine/modes/PickupControls.h"

#include <cstdint>
#include <math.h>

// A loop for the vectoriser: OpenMP's simd directive where the compiler takes
// it without the OpenMP runtime (GCC and Clang, with -fopenmp-simd); elsewhere
// the compiler's own vectoriser decides.
#if defined(__GNUC__) || defined(__clang__)
#define DUNMERE_SIMD_LOOP _Pragma ("omp simd")
#define DUNMERE_SIMD_MAX_LOOP(variable) _Pragma (DUNMERE_PRAGMA_TEXT (omp simd reduction (max : variable)))
#define DUNMERE_PRAGMA_TEXT(text) #text
#else
#define DUNMERE_SIMD_LOOP
#define DUNMERE_SIMD_MAX_LOOP(variable)
#endif

namespace dunmere
{
namespace
{
constexpr double piDouble = 3.14159265358979323846;
constexpr float piFloat = 3.1415927f;
constexpr float twoPiFloat = 6.2831855f;

inline float minOf (float a, float b) { return b < a ? b : a; }
inline float maxOf (float a, float b) { return a < b ? b : a; }
inline float clampOf (float x, float lo, float hi) { return minOf (maxOf (x, lo), hi); }
inline double clampOf (double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Rounding to the nearest integer by the float unit's own rounding, valid for |x| < 2^51.
inline double roundToInteger (double x)
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52
    return (x + shifter) - shifter;
}

struct SineCosine
{
    double sine;
    double cosine;
};

// sin and cos in double precision to within an ulp or two for |x| < 2^20:
// three-part reduction by pi/2, then the classic minimax kernels on [-pi/4, pi/4].
inline SineCosine sineCosine (double x)
{
    constexpr double twoOverPi = 6.36619772367581382433e-01;
    constexpr double halfPi1 = 1.57079632673412561417e+00; // first 33 bits of pi/2
    constexpr double halfPi2 = 6.07710050630396597660e-11; // next 33 bits
    constexpr double halfPi3 = 2.02226624879595063154e-21; // the rest

    const auto q = roundToInteger (x * twoOverPi);
    const auto r = ((x - q * halfPi1) - q * halfPi2) - q * halfPi3;
    const auto z = r * r;

    const auto sinPoly =
        -1.66666666666666324348e-01 +
        z * (8.33333333332248946124e-03 +
             z * (-1.98412698298579493134e-04 + z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    const auto s = r + r * z * sinPoly;
    const auto cosPoly =
        4.16666666666666019037e-02 +
        z * (-1.38888888888741095749e-03 +
             z * (2.48015872894767294178e-05 + z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    const auto c = 1.0 - 0.5 * z + z * z * cosPoly;

    // Quadrant q mod 4, kept in double arithmetic so the loop stays in one lane width.
    auto quarter = roundToInteger (q * 0.25);
    quarter = quarter > q * 0.25 ? quarter - 1.0 : quarter;
    const auto quadrant = q - 4.0 * quarter;

    // Bitwise, not short-circuit, so that the selects stay free of branches.
    const bool odd = (quadrant == 1.0) | (quadrant == 3.0);
    const bool cosNegative = (quadrant == 1.0) | (quadrant == 2.0);
    const auto sinBase = odd ? c : s;
    const auto cosBase = odd ? s : c;
    return { quadrant >= 2.0 ? -sinBase : sinBase, cosNegative ? -cosBase : cosBase };
}

inline float bitsToFloat (uint32_t bits) { return __builtin_bit_cast(float, bits); }

// exp in single precision to about an ulp, for the radii exp (-decay / sampleRate).
inline float exponential (float x)
{
    x = clampOf (x, -87.0f, 88.0f);
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23
    const auto k = (x * 1.44269504f + shifter) - shifter;
    const auto r = (x - k * 0.693359375f) - k * -2.12194440e-4f;
    auto p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const auto y = p * r * r + r + 1.0f;
    return y * bitsToFloat ((uint32_t)((int32_t)k + 127) << 23);
}

inline float sineOf (float x) { return (float)sineCosine ((double)x).sine; }

// cos (x) for x in [0, pi/2], Taylor series to x^12: error below 1e-8 there.
inline float quarterTurnCosine (float x)
{
    const auto z = x * x;
    return 1.0f + z * (-0.5f + z * (4.16666667e-2f + z * (-1.38888889e-3f + z * (2.48015873e-5f + z * (-2.75573192e-7f + z * 2.08767570e-9f)))));
}

// Frequency of partial n of a stiff string, normalised so that mode 1 sits on f0.
inline float partialFrequency (float harmonic, float f0, float stiffness)
{
    return sqrtf ((harmonic * stiffness * harmonic + 1.0f) / (stiffness + 1.0f)) * (harmonic * f0);
}

// 1 up to nyquistFadeStart of the sample rate, a raised-cosine fall to 0 at
// modeFrequencyLimit (x = frequency / sampleRate).
inline float nyquistFade (float x)
{
    constexpr float width = modeFrequencyLimit - nyquistFadeStart;
    const auto c = quarterTurnCosine (clampOf ((x - nyquistFadeStart) / width, 0.0f, 1.0f) * 1.5707964f);
    return x >= modeFrequencyLimit ? 0.0f : (x <= nyquistFadeStart ? 1.0f : c * c);
}

// The body's damping grows from the low E string to the high E string.
inline float bodyScale (int stringIndex) { return (float)stringIndex / 5.0f * bodyScaleSpan + bodyScaleLowString; }

// Decay rate (1/s) the guitar body adds near its resonances.
inline float bodyDamping (float f, float stringScale)
{
    const auto peak = [f] (const BodyResonance& r)
    {
        const auto u = (f - r.centreHz) / r.halfWidthHz;
        return r.decayRate / (u * u + 1.0f);
    };
    return ((((peak (bodyResonances[0]) + bodyFloorDecayRate) + peak (bodyResonances[1])) + peak (bodyResonances[2])) + peak (bodyResonances[3])) * stringScale;
}

struct ComplexValue
{
    double re;
    double im;
};

inline ComplexValue times (ComplexValue a, ComplexValue b) { return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re }; }
inline ComplexValue plus (ComplexValue a, ComplexValue b) { return { a.re + b.re, a.im + b.im }; }
inline ComplexValue scaled (ComplexValue a, double s) { return { a.re * s, a.im * s }; }
inline ComplexValue quotient (ComplexValue a, ComplexValue b)
{
    const auto inverse = 1.0 / (b.re * b.re + b.im * b.im);
    return { (a.re * b.re + a.im * b.im) * inverse, (a.im * b.re - a.re * b.im) * inverse };
}

// Electrical constants of one refresh, in the form the per-mode circuit uses.
struct CoilConstants
{
    double resistance;
    double inductance;
    double capacitance;
};

struct CircuitConstants
{
    CoilConstants coils[2];
    double loadConductance;   // DI input and the connected volume pots
    double toneResistance[2]; // series resistor plus the pot's share, per pickup
};

// The coil's series impedance R + j w L, and A = 1 + j w C (R + j w L), so that
// its impedance with its own capacitance in parallel is series / A.
struct CoilAtFrequency
{
    ComplexValue series;
    ComplexValue a;
};

inline CoilAtFrequency coilAt (const CoilConstants& c, double omega)
{
    const ComplexValue series { c.resistance, omega * c.inductance };
    const auto wc = omega * c.capacitance;
    return { series, { 1.0 - wc * series.im, wc * series.re } };
}

// A tone branch: 1 / (R + 1 / (j u)) = (R u^2 + j u) / (1 + (R u)^2), u = omega C,
// kept as its numerator over the real denominator so that a transfer can take
// every branch's denominator into a single division.
struct ToneBranch
{
    ComplexValue numerator;
    double denominator;
};

inline ToneBranch toneAt (double resistance, double omega)
{
    const auto u = omega * toneCapacitance;
    const auto ru = resistance * u;
    return { { ru * u, u }, 1.0 + ru * ru };
}

// DI input, cable and volume pots, without the tone branches.
inline ComplexValue plainLoadAt (const CircuitConstants& k, double omega) { return { k.loadConductance, omega * cableCapacitance }; }

// 1 / (1 + Z Y) for one pickup, loaded by its own tone branch: A / (A + series * Y),
// multiplied through by the tone branch's denominator d: A d / (A d + series * Y d).
inline ComplexValue singleTransfer (const CircuitConstants& k, int coil, double omega)
{
    const auto c = coilAt (k.coils[coil], omega);
    const auto tone = toneAt (k.toneResistance[coil], omega);
    const auto loadTimesD = plus (scaled (plainLoadAt (k, omega), tone.denominator), tone.numerator);
    const auto aTimesD = scaled (c.a, tone.denominator);
    return quotient (aTimesD, plus (aTimesD, times (c.series, loadTimesD)));
}

// Both pickups in parallel into the load: each pickup's admittance over the
// total, multiplied through by both series impedances and both tone branches'
// denominators, then weighted by that pickup's source gain.
inline ComplexValue pairCoupling (const CircuitConstants& k, double omega, double bridgeSource, double neckSource)
{
    const auto b = coilAt (k.coils[bridgeCoil], omega);
    const auto n = coilAt (k.coils[neckCoil], omega);
    const auto bridgeTone = toneAt (k.toneResistance[bridgeCoil], omega);
    const auto neckTone = toneAt (k.toneResistance[neckCoil], omega);
    const auto d = bridgeTone.denominator * neckTone.denominator;
    const auto loadTimesD = plus (plus (scaled (plainLoadAt (k, omega), d), scaled (bridgeTone.numerator, neckTone.denominator)),
                                  scaled (neckTone.numerator, bridgeTone.denominator));
    const auto bridgeTerm = scaled (times (b.a, n.series), d);
    const auto neckTerm = scaled (times (n.a, b.series), d);
    const auto total = plus (plus (bridgeTerm, neckTerm), times (loadTimesD, times (b.series, n.series)));
    return quotient (plus (scaled (bridgeTerm, bridgeSource), scaled (neckTerm, neckSource)), total);
}

// A knob's travel as 0..1.
inline double knobFraction (float knob) { return clampOf ((double)knob / (double)knobTop, 0.0, 1.0); }

// Audio-taper volume pot: knob 0..10 to gain 0..1. The ends of its travel are
// exact without the power, and a fully open pot is the common case.
inline double volumeTaper (double knob)
{
    const auto travel = clampOf (knob / (double)knobTop, 0.0, 1.0);
    return travel == 1.0 || travel == 0.0 ? travel : pow (travel, volumeTaperExponent);
}

inline double volumeOf (int coil, const PickupControls& controls) { return volumeTaper (coil == neckCoil ? controls.neckVolume : controls.bridgeVolume); }

inline bool usesCoil (int pickup, int coil) { return coil == bridgeCoil ? (pickup == 0 || pickup == 1) : (pickup == 1 || pickup == 2); }

inline CircuitConstants circuitConstants (int pickup, const PickupControls& controls)
{
    CircuitConstants k {};
    const auto widened = [] (const PickupCoil& c) { return CoilConstants { (double)c.resistance, (double)c.inductance, (double)c.capacitance }; };
    k.coils[bridgeCoil] = widened (pickupCoils[bridgeCoil]);
    k.coils[neckCoil] = widened (pickupCoils[neckCoil]);
    k.loadConductance =
        inputConductance + (usesCoil (pickup, bridgeCoil) ? volumePotConductance : 0.0) + (usesCoil (pickup, neckCoil) ? volumePotConductance : 0.0);
    k.toneResistance[bridgeCoil] = knobFraction (controls.bridgeTone) * tonePotOhms + toneSeriesOhms;
    k.toneResistance[neckCoil] = knobFraction (controls.neckTone) * tonePotOhms + toneSeriesOhms;
    return k;
}

// Where a humbucker's coils sit on the sounding string.
struct CoilPositions
{
    double near; // fractions of the sounding length
    double far;
};

inline CoilPositions coilPositions (int coil, double lengthMetres)
{
    const auto centre = pickupCentreMetres[(unsigned)coil];
    return { clampOf ((centre - coilOffsetMetres) / lengthMetres, 0.001, 0.999), clampOf ((centre + coilOffsetMetres) / lengthMetres, 0.001, 0.999) };
}

// The mode shape averaged over the two coils, times the aperture's sinc: from
// sin (n pi x) at the two coils and sin (a), a the aperture's half angle
// n pi apertureMetres / (2 L).
inline float positionOf (double farSine, double nearSine, float apertureAngle, double apertureSine)
{
    const auto pair = ((float)farSine + (float)nearSine) * 0.5f;
    const auto aperture = fabsf (apertureAngle) < 1e-7f ? 1.0f : (float)apertureSine / apertureAngle;
    return pair * aperture;
}
} // namespace
} // namespace dunmere
