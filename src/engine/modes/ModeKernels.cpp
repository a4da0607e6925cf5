/*
 * Chooses which build of the mode kernels runs and holds the per-harmonic tables. During static
 * initialisation the processor is probed and the widest instruction set it can run is stored in
 * activeSet. From then on advanceModeRun and refreshModes read that choice at each call and
 * forward to the matching kernel namespace. useInstructionSet can change the choice later, but
 * only to a set that passes the same probe.
 */
#include "engine/modes/ModeKernels.h"

#include "engine/modes/GuitarConstants.h"

#include <atomic>
#include <cmath>

#if DUNMERE_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace dunmere
{
namespace
{
HarmonicTables makeHarmonicTables()
{
    HarmonicTables tables {};
    // Tables are indexed by the mode number itself, so entry 0 stays zero and each row needs room
    // for maxModes + 1 entries.
    for (int n = 1; n <= maxModes; ++n)
    {
        const auto root = std::sqrt ((float)n);
        tables.squareRoot[n] = root;
        tables.power108[n] = std::pow ((float)n, 1.08f);
        for (int s = 0; s < 6; ++s)
        {
            // String 0 gets 0.48 cents and string 5 gets 0.48 + 0.18 = 0.66 cents, before the part
            // that grows with the mode number.
            const auto detuneCents = (float)s / 5.0f * polarisation2DetuneSpanCents + polarisation2DetuneLowStringCents;
            // Cents become a frequency ratio: mode 4 on string 0 has 2 * 0.018 + 0.48 = 0.516
            // cents, a ratio of about 1.0003.
            tables.detuneRatio[s][n] = std::exp2 ((root * polarisation2DetuneCentsPerRootHarmonic + detuneCents) / centsPerOctave);
        }
    }
    return tables;
}

const HarmonicTables harmonicConstants = makeHarmonicTables();

#if DUNMERE_X86_KERNELS && defined(_MSC_VER) && !defined(__clang__)
// What the processor has (leaf 1 ECX: FMA bit 12, OSXSAVE bit 27; leaf 7 EBX: AVX2 bit 5,
// AVX-512 F 16, DQ 17, BW 30, VL 31) and which registers the operating system saves (XCR0:
// XMM and YMM bits 1-2, the AVX-512 mask and upper registers bits 5-7).
bool cpuRunsAvx2()
{
    int leaf1[4] {};
    int leaf7[4] {};
    __cpuid (leaf1, 1);
    __cpuidex (leaf7, 7, 0);
    // The OSXSAVE test must stay to the left of _xgetbv: without that bit the instruction faults,
    // and the short circuit keeps it from running.
    const bool osSavesYmm = (leaf1[2] & (1 << 27)) != 0 && (_xgetbv (0) & 0x6) == 0x6;
    return osSavesYmm && (leaf1[2] & (1 << 12)) != 0 && (leaf7[1] & (1 << 5)) != 0;
}

bool cpuRunsAvx512()
{
    int leaf7[4] {};
    __cpuidex (leaf7, 7, 0);
    const auto wanted = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);
    // cpuRunsAvx2 comes first because it also establishes that _xgetbv may be executed. The mask
    // 0xE6 covers bits 1, 2, 5, 6 and 7, so the YMM state is required along with the AVX-512
    // state.
    return cpuRunsAvx2() && ((unsigned)leaf7[1] & wanted) == wanted && (_xgetbv (0) & 0xE6) == 0xE6;
}
#elif DUNMERE_X86_KERNELS
bool cpuRunsAvx2()
{
    // The probe runs from activeSet's initialiser, before main, so the processor data is filled in
    // explicitly before it is queried. cpuRunsAvx512 relies on this too, by calling this function
    // first.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

bool cpuRunsAvx512()
{
    return cpuRunsAvx2() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512dq") &&
           __builtin_cpu_supports ("avx512vl");
}
#endif

// In a build without x86 kernels both wide sets report false, so activeSet can hold nothing but
// baseline there.
bool cpuRuns (InstructionSet set)
{
    switch (set)
    {
    case InstructionSet::baseline:
        return true;
#if DUNMERE_X86_KERNELS
    case InstructionSet::avx2:
        return cpuRunsAvx2();
    case InstructionSet::avx512:
        return cpuRunsAvx512();
#else
    case InstructionSet::avx2:
    case InstructionSet::avx512:
        break;
#endif
    }
    return false;
}

InstructionSet widestRunnable()
{
    // Order matters: the first set that runs wins, so the wider one has to be listed first.
    for (auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (cpuRuns (set))
            return set;
    return InstructionSet::baseline;
}

// Decided before main, so the audio thread only ever reads it.
std::atomic<InstructionSet> activeSet { widestRunnable() };
} // namespace

const HarmonicTables& harmonicTables() { return harmonicConstants; }

const char* instructionSetName (InstructionSet set)
{
    switch (set)
    {
    case InstructionSet::avx2:
        return "avx2";
    case InstructionSet::avx512:
        return "avx512";
    case InstructionSet::baseline:
        break;
    }
    return "baseline";
}

bool processorRuns (InstructionSet set) { return cpuRuns (set); }

InstructionSet activeInstructionSet() { return activeSet.load (std::memory_order_relaxed); }

// A set the processor cannot run is refused with false, and the active one stays in force. Relaxed
// order is enough because no other data is published with the value; a kernel call already
// dispatched finishes in the set it started with.
bool useInstructionSet (InstructionSet set)
{
    if (!cpuRuns (set))
        return false;
    activeSet.store (set, std::memory_order_relaxed);
    return true;
}

#if DUNMERE_X86_KERNELS
// The call text is pasted behind each namespace name, so all three namespaces must offer the same
// functions with matching parameters. Baseline leaves the switch for the last return, whose
// semicolon comes from the place of use.
#define DUNMERE_DISPATCH(call)                                                                                                                                 \
    switch (activeInstructionSet())                                                                                                                            \
    {                                                                                                                                                          \
    case InstructionSet::avx512:                                                                                                                               \
        return avx512Kernels::call;                                                                                                                            \
    case InstructionSet::avx2:                                                                                                                                 \
        return avx2Kernels::call;                                                                                                                              \
    case InstructionSet::baseline:                                                                                                                             \
        break;                                                                                                                                                 \
    }                                                                                                                                                          \
    return baselineKernels::call
#else
#define DUNMERE_DISPATCH(call) return baselineKernels::call
#endif

int advanceModeRun (ModeTable& modes, int count, int length, float silence, float* out)
{
    DUNMERE_DISPATCH (advanceModeRun (modes, count, length, silence, out));
}

void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes) { DUNMERE_DISPATCH (refreshModes (inputs, modes)); }
} // namespace dunmere
