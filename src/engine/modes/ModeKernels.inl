// The mode loops, included once per instruction set with MODE_KERNELS_NAMESPACE
// naming the namespace; the per-sample loop works on the widest vectors the
// file is compiled for. Everything here has internal linkage or is a template
// of that instruction set, so no function built for one instruction set can
// be picked by the linker for another.
#include "engine/modes/ModeKernels.h"
#include "engine/modes/ModeLaws.h"

#include <xsimd/xsimd.hpp>

namespace dunmere
{
namespace
{
using Lanes = xsimd::batch<float>;
constexpr int laneCount = (int)Lanes::size;
static_assert (modeBlockSize % laneCount == 0, "the mode loops run over whole vectors");

// Live modes rounded up to whole blocks, so that no loop needs a remainder.
inline int wholeBlocks (int count) { return (count + modeBlockSize - 1) / modeBlockSize * modeBlockSize; }

// Per-sample read-outs and state magnitudes of a run, one vector per sample:
// summed across the lanes only at the end of the run.
struct RunSums
{
    Lanes readOut[longestModeRun];
    Lanes magnitude[2][longestModeRun]; // per polarisation
};

// Advances two vectors of modes from k through a run, with their state and
// coefficients held in registers for the whole run: two rotations in flight
// while each waits for the one before it. The multiply-adds are spelled out,
// so that every build rounds each rotation alike. The first vectors of a run
// write each sample's sum rather than add to it.
template <bool withMagnitudes, bool startsSums>
void advancePair (PolarisationTable& p, int k, int length, Lanes* readOut, Lanes* magnitude)
{
    const auto k1 = k + laneCount;
    auto x0 = Lanes::load_aligned (p.stateRe + k);
    auto y0 = Lanes::load_aligned (p.stateIm + k);
    auto x1 = Lanes::load_aligned (p.stateRe + k1);
    auto y1 = Lanes::load_aligned (p.stateIm + k1);
    const auto stepRe0 = Lanes::load_aligned (p.stepRe + k);
    const auto stepIm0 = Lanes::load_aligned (p.stepIm + k);
    const auto stepRe1 = Lanes::load_aligned (p.stepRe + k1);
    const auto stepIm1 = Lanes::load_aligned (p.stepIm + k1);
    const auto readRe0 = Lanes::load_aligned (p.readRe + k);
    const auto readIm0 = Lanes::load_aligned (p.readIm + k);
    const auto readRe1 = Lanes::load_aligned (p.readRe + k1);
    const auto readIm1 = Lanes::load_aligned (p.readIm + k1);
    for (int t = 0; t < length; ++t)
    {
        const auto nx0 = xsimd::fnma (stepIm0, y0, stepRe0 * x0);
        const auto ny0 = xsimd::fma (stepIm0, x0, stepRe0 * y0);
        const auto nx1 = xsimd::fnma (stepIm1, y1, stepRe1 * x1);
        const auto ny1 = xsimd::fma (stepIm1, x1, stepRe1 * y1);
        x0 = nx0;
        y0 = ny0;
        x1 = nx1;
        y1 = ny1;
        // One multiply-add per term straight into the sample's sum.
        const auto first = startsSums ? readRe0 * x0 : xsimd::fma (readRe0, x0, readOut[t]);
        readOut[t] = xsimd::fma (readIm1, y1, xsimd::fma (readRe1, x1, xsimd::fma (readIm0, y0, first)));
        if constexpr (withMagnitudes)
            magnitude[t] += (xsimd::abs (x0) + xsimd::abs (y0)) + (xsimd::abs (x1) + xsimd::abs (y1));
    }
    x0.store_aligned (p.stateRe + k);
    y0.store_aligned (p.stateIm + k);
    x1.store_aligned (p.stateRe + k1);
    y1.store_aligned (p.stateIm + k1);
}

template <bool withMagnitudes, bool startsSums>
void advanceSingle (PolarisationTable& p, int k, int length, Lanes* readOut, Lanes* magnitude)
{
    auto x = Lanes::load_aligned (p.stateRe + k);
    auto y = Lanes::load_aligned (p.stateIm + k);
    const auto stepRe = Lanes::load_aligned (p.stepRe + k);
    const auto stepIm = Lanes::load_aligned (p.stepIm + k);
    const auto readRe = Lanes::load_aligned (p.readRe + k);
    const auto readIm = Lanes::load_aligned (p.readIm + k);
    for (int t = 0; t < length; ++t)
    {
        const auto nx = xsimd::fnma (stepIm, y, stepRe * x);
        const auto ny = xsimd::fma (stepIm, x, stepRe * y);
        x = nx;
        y = ny;
        const auto first = startsSums ? readRe * x : xsimd::fma (readRe, x, readOut[t]);
        readOut[t] = xsimd::fma (readIm, y, first);
        if constexpr (withMagnitudes)
            magnitude[t] += xsimd::abs (x) + xsimd::abs (y);
    }
    x.store_aligned (p.stateRe + k);
    y.store_aligned (p.stateIm + k);
}

// Advances one polarisation of every mode through a run, adding each sample's
// read-out to readOut, or writing it there when startsSums (count > 0).
template <bool withMagnitudes>
void advancePolarisation (PolarisationTable& p, int count, int length, Lanes* readOut, Lanes* magnitude, bool startsSums)
{
    int k = 0;
    for (; k + 2 * laneCount <= count; k += 2 * laneCount, startsSums = false)
        if (startsSums)
            advancePair<withMagnitudes, true> (p, k, length, readOut, magnitude);
        else
            advancePair<withMagnitudes, false> (p, k, length, readOut, magnitude);
    for (; k < count; k += laneCount, startsSums = false)
        if (startsSums)
            advanceSingle<withMagnitudes, true> (p, k, length, readOut, magnitude);
        else
            advanceSingle<withMagnitudes, false> (p, k, length, readOut, magnitude);
}

// A lower bound of the silence test's measure over the whole run: each mode's
// |x| + |y| is at least its magnitude, at least (|x| + |y|) / sqrt 2 now, and
// the magnitude shrinks by the radius per sample.
float magnitudeFloor (const ModeTable& modes, int count, int length)
{
    auto sum1 = Lanes (0.0f);
    auto sum2 = Lanes (0.0f);
    auto smallestRadius = Lanes (1.0f);
    const auto& p1 = modes.polarisation1;
    const auto& p2 = modes.polarisation2;
    for (int k = 0; k < count; k += laneCount)
    {
        sum1 += xsimd::abs (Lanes::load_aligned (p1.stateRe + k)) + xsimd::abs (Lanes::load_aligned (p1.stateIm + k));
        sum2 += xsimd::abs (Lanes::load_aligned (p2.stateRe + k)) + xsimd::abs (Lanes::load_aligned (p2.stateIm + k));
        // Selects rather than xsimd::min, whose AVX-512 form trips a false warning in GCC 12's own header.
        const auto r1 = Lanes::load_aligned (p1.radius + k);
        const auto r2 = Lanes::load_aligned (p2.radius + k);
        smallestRadius = xsimd::select (r1 < smallestRadius, r1, smallestRadius);
        smallestRadius = xsimd::select (r2 < smallestRadius, r2, smallestRadius);
    }
    alignas (64) float radii[laneCount];
    smallestRadius.store_aligned (radii);
    auto radius = 1.0f;
    for (auto r : radii)
        radius = minOf (radius, r);
    // radius^length by squaring: the bound's margin covers its rounding.
    auto shrink = 1.0f;
    auto power = radius;
    for (auto n = length; n > 0; n >>= 1, power *= power)
        if ((n & 1) != 0)
            shrink *= power;
    constexpr float inverseRootTwo = 0.70710677f;
    return (xsimd::hadd (sum1) + polarisation2Level * xsimd::hadd (sum2)) * inverseRootTwo * shrink;
}

// Scratch of one refresh, one value per mode.
struct RefreshScratch
{
    alignas (64) float decay[maxModes];
    alignas (64) float frequency1[maxModes];
    alignas (64) float frequency2[maxModes];
    alignas (64) float position[2][maxModes];
};

// The refresh loops number the modes 1..modeCount in slot order, as the
// excitation writes them, so that the per-harmonic tables are read as runs
// rather than gathered.

// Partial frequencies of both polarisations.
void computeFrequencies (const ModeRefreshInputs& in, const float* detuneRatios, RefreshScratch& s)
{
    const auto b = in.stiffness;
    DUNMERE_SIMD_LOOP
    for (int k = 0; k < in.modeCount; ++k)
    {
        const auto fn = partialFrequency ((float)(k + 1), in.f0, b);
        s.frequency1[k] = fn;
        s.frequency2[k] = detuneRatios[k + 1] * fn;
    }
}

// Damping every articulation shares: air and internal losses, stiffness losses, the body.
void computeBaseDecays (const ModeRefreshInputs& in, RefreshScratch& s)
{
    const auto stringScale = bodyScale (in.stringIndex);
    const auto wavenumberScale = piDouble / in.lengthMetres;
    DUNMERE_SIMD_LOOP
    for (int k = 0; k < in.modeCount; ++k)
    {
        const auto wavenumber = (double)(k + 1) * wavenumberScale;
        const auto k2 = (float)(wavenumber * wavenumber);
        auto decay = bodyDamping (s.frequency1[k], stringScale) + (in.stiffnessDecay * k2 + in.baseDecay);
        decay += in.deadNote ? k2 * deadNoteDecayPerWavenumberSquared + deadNoteDecayRate : 0.0f;
        s.decay[k] = decay;
    }
}

void addPalmMuteDecays (const ModeRefreshInputs& in, const float* harmonicPowers, RefreshScratch& s)
{
    DUNMERE_SIMD_LOOP
    for (int k = 0; k < in.modeCount; ++k)
    {
        const auto n = (float)(k + 1);
        const auto far = sineOf (n * piFloat * in.palmContactFar);
        const auto near = sineOf (n * piFloat * in.palmContactNear);
        auto decay = s.decay[k] + in.palmDecay;
        decay += (far * far + near * near) * 0.5f * in.palmContactWeight;
        decay += in.palmHarmonicWeight * harmonicPowers[k + 1];
        s.decay[k] = decay;
    }
}

void addGlideFriction (const ModeRefreshInputs& in, const float* harmonicRoots, RefreshScratch& s)
{
    DUNMERE_SIMD_LOOP
    for (int k = 0; k < in.modeCount; ++k)
        s.decay[k] += (harmonicRoots[k + 1] * glideFrictionPerRootHarmonic + glideFrictionFloor) * in.glideFrictionWeight;
}

// sin (n angle) for n = 1..count (whole blocks) and each angle: a row of
// phases rotated by a row's worth of angle at a time, a few multiplications
// per mode instead of a sine, the angles interleaved so that their rotations
// overlap. In double precision the rounding of the rotations stays far below
// what the single-precision couplings keep.
template <int angleCount>
void harmonicSines (const double (&angle)[angleCount], int count, double (&out)[angleCount][maxModes])
{
    constexpr int row = 8; // one AVX-512 vector of doubles
    static_assert (modeBlockSize % row == 0, "whole rows");
    alignas (64) double sine[angleCount][row];
    alignas (64) double cosine[angleCount][row];
    double stepSine[angleCount];
    double stepCosine[angleCount];
    for (int a = 0; a < angleCount; ++a)
    {
        DUNMERE_SIMD_LOOP
        for (int j = 0; j < row; ++j)
        {
            const auto first = sineCosine ((double)(j + 1) * angle[a]);
            sine[a][j] = first.sine;
            cosine[a][j] = first.cosine;
        }
        // The row's last phase is the angle a row rotates by.
        stepSine[a] = sine[a][row - 1];
        stepCosine[a] = cosine[a][row - 1];
    }
    for (int start = 0; start < count; start += row)
        for (int a = 0; a < angleCount; ++a)
        {
            DUNMERE_SIMD_LOOP
            for (int j = 0; j < row; ++j)
            {
                out[a][start + j] = sine[a][j];
                const auto nextSine = sine[a][j] * stepCosine[a] + cosine[a][j] * stepSine[a];
                const auto nextCosine = cosine[a][j] * stepCosine[a] - sine[a][j] * stepSine[a];
                sine[a][j] = nextSine;
                cosine[a][j] = nextCosine;
            }
        }
}

// The position response of every coil the pickup uses. The angles whose
// harmonic sines make it: the aperture's half width, then each coil's two
// places, each times pi.
template <int coilCount>
void computePositions (const ModeRefreshInputs& in, const int (&coils)[coilCount], RefreshScratch& s)
{
    constexpr int angleCount = 1 + 2 * coilCount;
    const auto apertureScale = apertureMetres / in.lengthMetres;
    double angles[angleCount] { apertureScale * piDouble * 0.5 };
    for (int c = 0; c < coilCount; ++c)
    {
        const auto at = coilPositions (coils[c], in.lengthMetres);
        angles[1 + 2 * c] = piDouble * at.far;
        angles[2 + 2 * c] = piDouble * at.near;
    }
    alignas (64) double sines[angleCount][maxModes];
    harmonicSines (angles, in.modeCount, sines);
    for (int c = 0; c < coilCount; ++c)
    {
        const auto gain = pickupLevels[(unsigned)coils[c]];
        auto* position = s.position[coils[c]];
        DUNMERE_SIMD_LOOP
        for (int k = 0; k < in.modeCount; ++k)
        {
            const auto apertureAngle = (float)(apertureScale * ((double)(k + 1) * piDouble) * 0.5);
            position[k] = positionOf (sines[1 + 2 * c][k], sines[2 + 2 * c][k], apertureAngle, sines[0][k]) * gain;
        }
    }
}

// One polarisation's decay, radius and rotation.
void writeOscillators (PolarisationTable& t, const float* frequency, const RefreshScratch& s, float decayRatio, int count, double sampleRate)
{
    const auto rate = (float)sampleRate;
    const auto inverseRate = 1.0 / sampleRate;
    DUNMERE_SIMD_LOOP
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

// The Nyquist fade of every mode. It is exactly 1 up to nyquistFadeStart, so
// only the blocks of modes that reach above it evaluate the fall.
void computeFades (const float* frequency, int count, double inverseRate, float* fade)
{
    for (int block = 0; block < count; block += modeBlockSize)
    {
        auto highest = 0.0f;
        DUNMERE_SIMD_MAX_LOOP (highest)
        for (int j = block; j < block + modeBlockSize; ++j)
            highest = maxOf (highest, (float)((double)frequency[j] * inverseRate));
        if (highest <= nyquistFadeStart)
        {
            for (int j = block; j < block + modeBlockSize; ++j)
                fade[j] = 1.0f;
            continue;
        }
        DUNMERE_SIMD_LOOP
        for (int j = block; j < block + modeBlockSize; ++j)
            fade[j] = nyquistFade ((float)((double)frequency[j] * inverseRate));
    }
}

void writeSingleCouplings (PolarisationTable& t, const float* frequency, const RefreshScratch& s, const ModeRefreshInputs& in, int coil, double weight)
{
    const auto k = circuitConstants (in.pickup, in.controls);
    const auto* position = s.position[coil];
    const auto volume = volumeOf (coil, in.controls);
    alignas (64) float fades[maxModes];
    computeFades (frequency, in.modeCount, 1.0 / in.sampleRate, fades);
    DUNMERE_SIMD_LOOP
    for (int m = 0; m < in.modeCount; ++m)
    {
        const auto omega = (double)(frequency[m] * twoPiFloat);
        const auto fade = (double)fades[m];
        const auto source = volume * (double)position[m];
        writeCoupling (t, m, scaled (singleTransfer (k, coil, omega), source * fade * weight));
    }
}

void writePairCouplings (PolarisationTable& t, const float* frequency, const RefreshScratch& s, const ModeRefreshInputs& in, double weight)
{
    const auto k = circuitConstants (in.pickup, in.controls);
    const auto bridgeVolume = volumeOf (0, in.controls);
    const auto neckVolume = volumeOf (1, in.controls);
    alignas (64) float fades[maxModes];
    computeFades (frequency, in.modeCount, 1.0 / in.sampleRate, fades);

    // The circuit in double precision alone, so that the vectoriser keeps one lane width.
    alignas (64) double omega[maxModes];
    alignas (64) double bridgeSource[maxModes];
    alignas (64) double neckSource[maxModes];
    DUNMERE_SIMD_LOOP
    for (int m = 0; m < in.modeCount; ++m)
    {
        const auto fade = (double)fades[m] * weight;
        omega[m] = (double)(frequency[m] * twoPiFloat);
        bridgeSource[m] = bridgeVolume * (double)s.position[0][m] * fade;
        neckSource[m] = neckVolume * (double)s.position[1][m] * fade;
    }

    alignas (64) double couplingRe[maxModes];
    alignas (64) double couplingIm[maxModes];
    DUNMERE_SIMD_LOOP
    for (int m = 0; m < in.modeCount; ++m)
    {
        const auto coupling = pairCoupling (k, omega[m], bridgeSource[m], neckSource[m]);
        couplingRe[m] = coupling.re;
        couplingIm[m] = coupling.im;
    }

    DUNMERE_SIMD_LOOP
    for (int m = 0; m < in.modeCount; ++m)
        writeCoupling (t, m, { couplingRe[m], couplingIm[m] });
}

void writeSilentCouplings (PolarisationTable& t, int count)
{
    DUNMERE_SIMD_LOOP
    for (int m = 0; m < count; ++m)
        writeCoupling (t, m, { 0.0, 0.0 });
}

void writeCouplings (PolarisationTable& t, const float* frequency, const RefreshScratch& s, const ModeRefreshInputs& in, double weight)
{
    switch (in.pickup)
    {
    case 0:
        writeSingleCouplings (t, frequency, s, in, bridgeCoil, weight);
        break;
    case 2:
        writeSingleCouplings (t, frequency, s, in, neckCoil, weight);
        break;
    case 1:
        writePairCouplings (t, frequency, s, in, weight);
        break;
    default:
        writeSilentCouplings (t, in.modeCount);
        break;
    }
}

// Both polarisations through a run; with energies given, also each sample's silence-test measure.
void advanceBoth (ModeTable& modes, int count, int length, float* out, float* energies)
{
    RunSums sums;
    if (count == 0)
        for (int t = 0; t < length; ++t)
            sums.readOut[t] = Lanes (0.0f);
    if (energies == nullptr)
    {
        advancePolarisation<false> (modes.polarisation1, count, length, sums.readOut, nullptr, true);
        advancePolarisation<false> (modes.polarisation2, count, length, sums.readOut, nullptr, false);
    }
    else
    {
        for (int t = 0; t < length; ++t)
        {
            sums.magnitude[0][t] = Lanes (0.0f);
            sums.magnitude[1][t] = Lanes (0.0f);
        }
        advancePolarisation<true> (modes.polarisation1, count, length, sums.readOut, sums.magnitude[0], true);
        advancePolarisation<true> (modes.polarisation2, count, length, sums.readOut, sums.magnitude[1], false);
        for (int t = 0; t < length; ++t)
            energies[t] = xsimd::hadd (sums.magnitude[0][t]) + polarisation2Level * xsimd::hadd (sums.magnitude[1][t]);
    }
    for (int t = 0; t < length; ++t)
        out[t] = xsimd::hadd (sums.readOut[t]);
}
} // namespace

namespace MODE_KERNELS_NAMESPACE
{
int advanceModeRun (ModeTable& modes, int liveCount, int length, float silence, float* out)
{
    const auto count = wholeBlocks (liveCount);
    // The margin covers the rounding of the steps' magnitudes and of the sums.
    if (magnitudeFloor (modes, count, length) > 2.0f * silence)
    {
        advanceBoth (modes, count, length, out, nullptr);
        return length;
    }

    float energies[longestModeRun];
    advanceBoth (modes, count, length, out, energies);
    for (int t = 0; t < length; ++t)
        if (energies[t] < silence)
            return t;
    return length;
}

void refreshModes (const ModeRefreshInputs& live, ModeTable& modes)
{
    auto in = live;
    in.modeCount = wholeBlocks (live.modeCount);
    RefreshScratch s;
    const auto& tables = harmonicTables();

    computeFrequencies (in, tables.detuneRatio[in.stringIndex], s);
    computeBaseDecays (in, s);
    if (in.palmMute)
        addPalmMuteDecays (in, tables.power108, s);
    if (in.glideFriction)
        addGlideFriction (in, tables.squareRoot, s);

    writeOscillators (modes.polarisation1, s.frequency1, s, 1.0f, in.modeCount, in.sampleRate);
    writeOscillators (modes.polarisation2, s.frequency2, s, in.polarisation2DecayRatio, in.modeCount, in.sampleRate);

    if (usesCoil (in.pickup, bridgeCoil) && usesCoil (in.pickup, neckCoil))
        computePositions (in, { bridgeCoil, neckCoil }, s);
    else if (usesCoil (in.pickup, bridgeCoil))
        computePositions (in, { bridgeCoil }, s);
    else if (usesCoil (in.pickup, neckCoil))
        computePositions (in, { neckCoil }, s);

    writeCouplings (modes.polarisation1, s.frequency1, s, in, 1.0);
    writeCouplings (modes.polarisation2, s.frequency2, s, in, (double)polarisation2Level);
}
} // namespace MODE_KERNELS_NAMESPACE
} // namespace dunmere
