#pragma once

#include "engine/modes/PickupControls.h"
#include "engine/strings/StringVoice.h"

namespace dunmere
{
// The two hot loops of a string voice, over every live mode at once: the
// advance and read-out through a run of samples, and the coefficient refresh.
// Each is built for the target's baseline and, on x86-64 (where the build
// defines DUNMERE_X86_KERNELS), once more for AVX2 with FMA and for AVX-512;
// the processor's own capabilities choose one when the program starts.

// The loops run over whole blocks of this many modes (one AVX-512 vector). The
// slots past the live modes up to the end of their block hold zero states, so
// they add nothing.
inline constexpr int modeBlockSize = 16;

// The longest run of samples the modes are advanced through at once: a run
// never spans a coefficient refresh.
inline constexpr int longestModeRun = 32;

// Everything a refresh needs that does not depend on the mode, worked out once.
struct ModeRefreshInputs
{
    int stringIndex = 0;
    int modeCount = 0;
    double sampleRate = 44100.0;
    double lengthMetres = scaleLengthMetres; // sounding length
    float f0 = 0.0f;                         // Hz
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

// Advances every live mode through a run of length samples (1..longestModeRun),
// writing each sample's read-out to out. Returns the index of the first sample
// whose summed state magnitudes fall below silence, or length when none does.
int advanceModeRun (ModeTable& modes, int count, int length, float silence, float* out);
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

enum class InstructionSet
{
    baseline,
    avx2,
    avx512,
};

const char* instructionSetName (InstructionSet set);
bool processorRuns (InstructionSet set);
// The set the loops above use: the widest the processor runs, unless a
// benchmark chose another with useInstructionSet (false when the processor
// cannot run it; nothing changes then).
InstructionSet activeInstructionSet();
bool useInstructionSet (InstructionSet set);

// The same loops for one instruction set, chosen by the functions above.
#define DUNMERE_DECLARE_MODE_KERNELS(space)                                                                                                                    \
    namespace space                                                                                                                                            \
    {                                                                                                                                                          \
    int advanceModeRun (ModeTable& modes, int count, int length, float silence, float* out);                                                                   \
    void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes);                                                                                     \
    }

DUNMERE_DECLARE_MODE_KERNELS (baselineKernels)
#if DUNMERE_X86_KERNELS
DUNMERE_DECLARE_MODE_KERNELS (avx2Kernels)
DUNMERE_DECLARE_MODE_KERNELS (avx512Kernels)
#endif
} // namespace dunmere
