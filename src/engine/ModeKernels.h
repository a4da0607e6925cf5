#pragma once

#include "PickupControls.h"
#include "StringVoice.h"

// The two hot loops of a string voice, over every live mode at once: the
// per-sample advance and read-out, and the coefficient refresh. Each is built
// for the target's baseline and, on x86-64 (where the build defines
// DUNMERE_AVX2_KERNELS), once more for AVX2 with FMA; the processor's own
// capabilities choose one when the program starts.

// The loops run over whole blocks of this many modes. The slots past the live
// modes up to the end of their block hold zero states, so they add nothing.
inline constexpr int modeBlockSize = 8;

struct ModeSums
{
    float out = 0.0f;    // the modes' velocity seen through the pickups
    float energy = 0.0f; // summed state magnitudes, for the silence test
};

// Everything a refresh needs that does not depend on the mode, worked out once.
struct ModeRefreshInputs
{
    int stringIndex = 0;
    int modeCount = 0;
    double sampleRate = 44100.0;
    double lengthMetres = 0.62865; // sounding length
    float f0 = 0.0f;               // Hz
    float stiffness = 0.0f;
    float baseDecay = 0.0f;      // 1/s on every mode: b1 plus the extra damping
    float stiffnessDecay = 0.0f; // times (n pi / L)^2
    bool deadNote = false;
    bool palmMute = false;
    float palmDecay = 0.0f;          // 1/s the palm adds to every mode
    float palmContactWeight = 0.0f;  // times the mode's swing at the contact points
    float palmHarmonicWeight = 0.0f; // times n^1.08
    float palmContactNear = 0.0f;    // contact points as fractions of the sounding length
    float palmContactFar = 0.0f;
    bool glideFriction = false;
    float glideFrictionWeight = 0.0f; // envelope of the glide's friction at this point
    float polarisation2DecayRatio = 1.0f;
    int pickup = 0;
    PickupControls controls;
};

// Advances every live mode by one sample; returns their read-out and energy.
ModeSums advanceModes (ModeTable& modes, int count);
// Frequencies, decays, radii, rotations and couplings of every live mode.
void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes);

// Per-harmonic constants, indexed by the mode number n (1..maxModes).
struct HarmonicTables
{
    float detuneRatio[6][maxModes + 1]; // polarisation 2's frequency ratio, per string
    float squareRoot[maxModes + 1];
    float power108[maxModes + 1]; // n^1.08, the palm's damping growth
};

const HarmonicTables& harmonicTables();

// The same two loops for one instruction set, chosen by the functions above.
namespace baselineKernels
{
ModeSums advanceModes (ModeTable& modes, int count);
void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes);
} // namespace baselineKernels

#if DUNMERE_AVX2_KERNELS
namespace avx2Kernels
{
ModeSums advanceModes (ModeTable& modes, int count);
void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes);
} // namespace avx2Kernels

// Whether this processor has AVX2 and FMA, so that the functions above use avx2Kernels.
bool processorRunsAvx2Kernels();
#endif
