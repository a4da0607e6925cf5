// The mode loops, included once per instruction set with MODE_KERNELS_NAMESPACE
// naming the namespace. Everything here has internal linkage and calls no
// shared inline code, so no function built for one instruction set can be
// picked by the linker for another. The loops are written for the compiler's
// vectoriser: no calls, no branches that depend on the mode, selects instead.
#include "ModeKernels.h"
#include "PickupCircuit.h"

#include <cstdint>

namespace
{
constexpr double piDouble = 3.14159265358979323846;
constexpr float twoPiFloat = 6.2831855f;
constexpr float piFloat = 3.1415927f;

// Live modes rounded up to whole blocks, so that no loop needs a remainder.
inline int wholeBlocks (int count) { return (count + modeBlockSize - 1) / modeBlockSize * modeBlockSize; }

inline float minOf (float a, float b) { return b < a ? b : a; }
inline float maxOf (float a, float b) { return a < b ? b : a; }
inline float clampOf (float x, float lo, float hi) { return minOf (maxOf (x, lo), hi); }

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

// 1 up to 0.40 of the sample rate, a raised-cosine fall to 0 at 0.48.
inline float nyquistFadeOf (float x)
{
    const auto c = quarterTurnCosine (clampOf ((x - 0.4f) / 0.08f, 0.0f, 1.0f) * 1.5707964f);
    return x >= 0.48f ? 0.0f : (x <= 0.4f ? 1.0f : c * c);
}

inline float bodyDampingOf (float f, float stringScale)
{
    const auto u1 = (f - 96.0f) / 28.0f;
    const auto u2 = (f - 188.0f) / 48.0f;
    const auto u3 = (f - 315.0f) / 72.0f;
    const auto u4 = (f - 510.0f) / 120.0f;
    return (0.115f / (u1 * u1 + 1.0f) + 0.016f + 0.09f / (u2 * u2 + 1.0f) + 0.07f / (u3 * u3 + 1.0f) + 0.05f / (u4 * u4 + 1.0f)) * stringScale;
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
    CoilConstants bridgeCoil;
    CoilConstants neckCoil;
    double loadConductance;   // DI input and the connected volume pots
    double toneResistance[2]; // series resistor plus the pot's share, per pickup
};

constexpr double cableCapacitance = 4.7e-10;
constexpr double toneCapacitance = 2.2e-8;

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

// A tone branch: 1 / (R + 1 / (j u)) = (R u^2 + j u) / (1 + (R u)^2), u = omega C.
inline ComplexValue toneAt (double resistance, double omega)
{
    const auto u = omega * toneCapacitance;
    const auto ru = resistance * u;
    const auto inverse = 1.0 / (1.0 + ru * ru);
    return { ru * u * inverse, u * inverse };
}

// DI input, cable and volume pots, without the tone branches.
inline ComplexValue plainLoadAt (const CircuitConstants& k, double omega) { return { k.loadConductance, omega * cableCapacitance }; }

// 1 / (1 + Z Y) for one pickup, loaded by its own tone branch: A / (A + series * Y).
inline ComplexValue singleTransfer (const CircuitConstants& k, const CoilConstants& coil, double toneResistance, double omega)
{
    const auto c = coilAt (coil, omega);
    const auto load = plus (plainLoadAt (k, omega), toneAt (toneResistance, omega));
    return quotient (c.a, plus (c.a, times (c.series, load)));
}

// Both pickups in parallel into the load: each pickup's admittance over the
// total, multiplied through by both series impedances, then weighted by that
// pickup's source gain.
inline ComplexValue pairCoupling (const CircuitConstants& k, double omega, double bridgeSource, double neckSource)
{
    const auto b = coilAt (k.bridgeCoil, omega);
    const auto n = coilAt (k.neckCoil, omega);
    const auto bridgeTerm = times (b.a, n.series);
    const auto neckTerm = times (n.a, b.series);
    const auto load = plus (plus (plainLoadAt (k, omega), toneAt (k.toneResistance[0], omega)), toneAt (k.toneResistance[1], omega));
    const auto total = plus (plus (bridgeTerm, neckTerm), times (load, times (b.series, n.series)));
    return quotient (plus (scaled (bridgeTerm, bridgeSource), scaled (neckTerm, neckSource)), total);
}

double knobFraction (float knob) { return knob < 0.0f ? 0.0 : (knob > 10.0f ? 1.0 : (double)knob / 10.0); }

CircuitConstants circuitConstants (int pickup, const PickupControls& controls)
{
    const auto bridgeOn = pickup == 0 || pickup == 1;
    const auto neckOn = pickup == 1 || pickup == 2;
    CircuitConstants k {};
    const auto widened = [] (const PickupCoil& c) { return CoilConstants { (double)c.resistance, (double)c.inductance, (double)c.capacitance }; };
    k.bridgeCoil = widened (pickupCoil (0));
    k.neckCoil = widened (pickupCoil (1));
    k.loadConductance = 1e-6 + (bridgeOn ? 2e-6 : 0.0) + (neckOn ? 2e-6 : 0.0);
    k.toneResistance[0] = knobFraction (controls.bridgeTone) * 499000.0 + 1000.0;
    k.toneResistance[1] = knobFraction (controls.neckTone) * 499000.0 + 1000.0;
    return k;
}

// Where a humbucker's coils sit on the sounding string.
struct CoilPositions
{
    double near; // fractions of the sounding length
    double far;
};

CoilPositions coilPositions (int coil, double lengthMetres)
{
    const auto centre = coil == 1 ? 0.1585 : 0.0415;
    const auto limit = [] (double x) { return x < 0.001 ? 0.001 : (x > 0.999 ? 0.999 : x); };
    return { limit ((centre - 0.009) / lengthMetres), limit ((centre + 0.009) / lengthMetres) };
}

// The mode shape averaged over the two coils, times the aperture's sinc.
inline float positionOf (double harmonic, const CoilPositions& at, double apertureScale)
{
    const auto modeAngle = harmonic * piDouble;
    const auto pair = ((float)sineCosine (modeAngle * at.far).sine + (float)sineCosine (modeAngle * at.near).sine) * 0.5f;
    const auto a = (float)(apertureScale * modeAngle * 0.5);
    const auto aperture = __builtin_fabsf (a) < 1e-7f ? 1.0f : sineOf (a) / a;
    return pair * aperture;
}

// Scratch of one refresh, one value per mode.
struct RefreshScratch
{
    alignas (64) float decay[maxModes];
    alignas (64) float frequency1[maxModes];
    alignas (64) float frequency2[maxModes];
    alignas (64) float position[2][maxModes];
};

// Partial frequencies of both polarisations.
void computeFrequencies (const ModeRefreshInputs& in, const ModeTable& modes, const float* detuneRatios, RefreshScratch& s)
{
    const auto b = in.stiffness;
#pragma omp simd
    for (int k = 0; k < in.modeCount; ++k)
    {
        const auto n = (float)modes.harmonic[k];
        const auto fn = __builtin_sqrtf ((n * b * n + 1.0f) / (b + 1.0f)) * (n * in.f0);
        s.frequency1[k] = fn;
        s.frequency2[k] = detuneRatios[modes.harmonic[k]] * fn;
    }
}

// Damping every articulation shares: air and internal losses, stiffness losses, the body.
void computeBaseDecays (const ModeRefreshInputs& in, const ModeTable& modes, RefreshScratch& s)
{
    const auto stringScale = (float)in.stringIndex / 5.0f * 0.2f + 0.9f;
    const auto wavenumberScale = piDouble / in.lengthMetres;
#pragma omp simd
    for (int k = 0; k < in.modeCount; ++k)
    {
        const auto wavenumber = (double)modes.harmonic[k] * wavenumberScale;
        const auto k2 = (float)(wavenumber * wavenumber);
        auto decay = bodyDampingOf (s.frequency1[k], stringScale) + (in.stiffnessDecay * k2 + in.baseDecay);
        decay += in.deadNote ? k2 * 0.00075f + 38.0f : 0.0f;
        s.decay[k] = decay;
    }
}

void addPalmMuteDecays (const ModeRefreshInputs& in, const ModeTable& modes, const float* harmonicPowers, RefreshScratch& s)
{
#pragma omp simd
    for (int k = 0; k < in.modeCount; ++k)
    {
        const auto n = (float)modes.harmonic[k];
        const auto far = sineOf (n * piFloat * in.palmContactFar);
        const auto near = sineOf (n * piFloat * in.palmContactNear);
        auto decay = s.decay[k] + in.palmDecay;
        decay += (far * far + near * near) * 0.5f * in.palmContactWeight;
        decay += in.palmHarmonicWeight * harmonicPowers[modes.harmonic[k]];
        s.decay[k] = decay;
    }
}

void addGlideFriction (const ModeRefreshInputs& in, const ModeTable& modes, const float* harmonicRoots, RefreshScratch& s)
{
#pragma omp simd
    for (int k = 0; k < in.modeCount; ++k)
        s.decay[k] += (harmonicRoots[modes.harmonic[k]] * 0.055f + 0.18f) * in.glideFrictionWeight;
}

void computePositions (const ModeRefreshInputs& in, const ModeTable& modes, int coil, RefreshScratch& s)
{
    const auto at = coilPositions (coil, in.lengthMetres);
    const auto apertureScale = 0.01 / in.lengthMetres;
    const auto gain = pickupGain (coil);
#pragma omp simd
    for (int k = 0; k < in.modeCount; ++k)
        s.position[coil][k] = positionOf ((double)modes.harmonic[k], at, apertureScale) * gain;
}

// One polarisation's decay, radius and rotation.
void writeOscillators (PolarisationTable& t, const float* frequency, const RefreshScratch& s, float decayRatio, int count, double sampleRate)
{
    const auto rate = (float)sampleRate;
    const auto inverseRate = 1.0 / sampleRate;
#pragma omp simd
    for (int k = 0; k < count; ++k)
    {
        const auto decay = decayRatio * s.decay[k];
        const auto omega = frequency[k] * twoPiFloat;
        const auto rotation = sineCosine ((double)omega * inverseRate);
        t.decay[k] = decay;
        t.omega[k] = omega;
        t.radius[k] = exponential (-decay / rate);
        t.rotationCos[k] = (float)rotation.cosine;
        t.rotationSin[k] = (float)rotation.sine;
    }
}

// Coupling, then the step and read-out the per-sample loop uses.
inline void writeCoupling (PolarisationTable& t, int k, ComplexValue coupling)
{
    const auto re = (float)coupling.re;
    const auto im = (float)coupling.im;
    t.couplingRe[k] = re;
    t.couplingIm[k] = im;
    t.stepRe[k] = t.rotationCos[k] * t.radius[k];
    t.stepIm[k] = t.rotationSin[k] * t.radius[k];
    t.readRe[k] = -(t.decay[k] * re + t.omega[k] * im);
    t.readIm[k] = t.decay[k] * im - t.omega[k] * re;
}

double volumeOf (int coil, const PickupControls& controls) { return volumeTaper (coil == 1 ? controls.neckVolume : controls.bridgeVolume); }

void writeSingleCouplings (PolarisationTable& t, const float* frequency, const RefreshScratch& s, const ModeRefreshInputs& in, int coil, double weight)
{
    const auto k = circuitConstants (in.pickup, in.controls);
    const auto circuitCoil = coil == 1 ? k.neckCoil : k.bridgeCoil;
    const auto toneResistance = k.toneResistance[coil];
    const auto* position = s.position[coil];
    const auto volume = volumeOf (coil, in.controls);
    const auto inverseRate = 1.0 / in.sampleRate;
#pragma omp simd
    for (int m = 0; m < in.modeCount; ++m)
    {
        const auto omega = (double)(frequency[m] * twoPiFloat);
        const auto fade = (double)nyquistFadeOf ((float)((double)frequency[m] * inverseRate));
        const auto source = volume * (double)position[m];
        writeCoupling (t, m, scaled (singleTransfer (k, circuitCoil, toneResistance, omega), source * fade * weight));
    }
}

void writePairCouplings (PolarisationTable& t, const float* frequency, const RefreshScratch& s, const ModeRefreshInputs& in, double weight)
{
    const auto k = circuitConstants (in.pickup, in.controls);
    const auto bridgeVolume = volumeOf (0, in.controls);
    const auto neckVolume = volumeOf (1, in.controls);
    const auto inverseRate = 1.0 / in.sampleRate;

    // The circuit in double precision alone, so that the vectoriser keeps one lane width.
    alignas (64) double omega[maxModes];
    alignas (64) double bridgeSource[maxModes];
    alignas (64) double neckSource[maxModes];
#pragma omp simd
    for (int m = 0; m < in.modeCount; ++m)
    {
        const auto fade = (double)nyquistFadeOf ((float)((double)frequency[m] * inverseRate)) * weight;
        omega[m] = (double)(frequency[m] * twoPiFloat);
        bridgeSource[m] = bridgeVolume * (double)s.position[0][m] * fade;
        neckSource[m] = neckVolume * (double)s.position[1][m] * fade;
    }

    alignas (64) double couplingRe[maxModes];
    alignas (64) double couplingIm[maxModes];
#pragma omp simd
    for (int m = 0; m < in.modeCount; ++m)
    {
        const auto coupling = pairCoupling (k, omega[m], bridgeSource[m], neckSource[m]);
        couplingRe[m] = coupling.re;
        couplingIm[m] = coupling.im;
    }

#pragma omp simd
    for (int m = 0; m < in.modeCount; ++m)
        writeCoupling (t, m, { couplingRe[m], couplingIm[m] });
}

void writeSilentCouplings (PolarisationTable& t, int count)
{
#pragma omp simd
    for (int m = 0; m < count; ++m)
        writeCoupling (t, m, { 0.0, 0.0 });
}

void writeCouplings (PolarisationTable& t, const float* frequency, const RefreshScratch& s, const ModeRefreshInputs& in, double weight)
{
    switch (in.pickup)
    {
    case 0:
        writeSingleCouplings (t, frequency, s, in, 0, weight);
        break;
    case 2:
        writeSingleCouplings (t, frequency, s, in, 1, weight);
        break;
    case 1:
        writePairCouplings (t, frequency, s, in, weight);
        break;
    default:
        writeSilentCouplings (t, in.modeCount);
        break;
    }
}
} // namespace

namespace MODE_KERNELS_NAMESPACE
{
ModeSums advanceModes (ModeTable& modes, int liveCount)
{
    const auto count = wholeBlocks (liveCount);
    auto& p1 = modes.polarisation1;
    auto& p2 = modes.polarisation2;
    float out = 0.0f;
    float energy1 = 0.0f;
    float energy2 = 0.0f;
#pragma omp simd reduction(+ : out, energy1, energy2)
    for (int k = 0; k < count; ++k)
    {
        const auto x1 = p1.stepRe[k] * p1.stateRe[k] - p1.stepIm[k] * p1.stateIm[k];
        const auto y1 = p1.stepIm[k] * p1.stateRe[k] + p1.stepRe[k] * p1.stateIm[k];
        const auto x2 = p2.stepRe[k] * p2.stateRe[k] - p2.stepIm[k] * p2.stateIm[k];
        const auto y2 = p2.stepIm[k] * p2.stateRe[k] + p2.stepRe[k] * p2.stateIm[k];
        p1.stateRe[k] = x1;
        p1.stateIm[k] = y1;
        p2.stateRe[k] = x2;
        p2.stateIm[k] = y2;
        out += p1.readRe[k] * x1 + p1.readIm[k] * y1 + p2.readRe[k] * x2 + p2.readIm[k] * y2;
        energy1 += __builtin_fabsf (x1) + __builtin_fabsf (y1);
        energy2 += __builtin_fabsf (x2) + __builtin_fabsf (y2);
    }
    return { out, energy1 + 0.3f * energy2 };
}

void refreshModes (const ModeRefreshInputs& live, ModeTable& modes)
{
    auto in = live;
    in.modeCount = wholeBlocks (live.modeCount);
    RefreshScratch s;
    const auto& tables = harmonicTables();

    computeFrequencies (in, modes, tables.detuneRatio[in.stringIndex], s);
    computeBaseDecays (in, modes, s);
    if (in.palmMute)
        addPalmMuteDecays (in, modes, tables.power108, s);
    if (in.glideFriction)
        addGlideFriction (in, modes, tables.squareRoot, s);

    writeOscillators (modes.polarisation1, s.frequency1, s, 1.0f, in.modeCount, in.sampleRate);
    writeOscillators (modes.polarisation2, s.frequency2, s, in.polarisation2DecayRatio, in.modeCount, in.sampleRate);

    if (in.pickup == 0 || in.pickup == 1)
        computePositions (in, modes, 0, s);
    if (in.pickup == 1 || in.pickup == 2)
        computePositions (in, modes, 1, s);

    writeCouplings (modes.polarisation1, s.frequency1, s, in, 1.0);
    writeCouplings (modes.polarisation2, s.frequency2, s, in, (double)0.3f);
}
} // namespace MODE_KERNELS_NAMESPACE
