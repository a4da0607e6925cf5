#include "ModeKernels.h"

#include <cmath>

#if DUNMERE_AVX2_KERNELS && defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace
{
HarmonicTables makeHarmonicTables()
{
    HarmonicTables tables {};
    for (int n = 1; n <= maxModes; ++n)
    {
        const auto root = std::sqrt ((float)n);
        tables.squareRoot[n] = root;
        tables.power108[n] = std::pow ((float)n, 1.08f);
        for (int s = 0; s < 6; ++s)
        {
            const auto detuneCents = (float)s / 5.0f * 0.18f + 0.48f;
            tables.detuneRatio[s][n] = std::exp2 ((root * 0.018f + detuneCents) / 1200.0f);
        }
    }
    return tables;
}

const HarmonicTables harmonicConstants = makeHarmonicTables();

#if DUNMERE_AVX2_KERNELS
bool cpuHasAvx2AndFma()
{
#if defined(_MSC_VER) && !defined(__clang__)
    // AVX2 (leaf 7, EBX bit 5) and FMA (leaf 1, ECX bit 12), and an operating system that saves
    // the 256-bit registers (OSXSAVE, ECX bit 27, then the XMM and YMM bits of XCR0).
    int leaf1[4] {};
    int leaf7[4] {};
    __cpuid (leaf1, 1);
    __cpuidex (leaf7, 7, 0);
    const bool fma = (leaf1[2] & (1 << 12)) != 0;
    const bool osSavesYmm = (leaf1[2] & (1 << 27)) != 0 && (_xgetbv (0) & 0x6) == 0x6;
    const bool avx2 = (leaf7[1] & (1 << 5)) != 0;
    return fma && osSavesYmm && avx2;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#endif
}

// Decided before main, so the audio thread only ever reads it.
const bool useAvx2 = cpuHasAvx2AndFma();
#endif
} // namespace

const HarmonicTables& harmonicTables() { return harmonicConstants; }

#if DUNMERE_AVX2_KERNELS
bool processorRunsAvx2Kernels() { return useAvx2; }

ModeSums advanceModes (ModeTable& modes, int count)
{
    return useAvx2 ? avx2Kernels::advanceModes (modes, count) : baselineKernels::advanceModes (modes, count);
}

void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes)
{
    if (useAvx2)
        avx2Kernels::refreshModes (inputs, modes);
    else
        baselineKernels::refreshModes (inputs, modes);
}
#else
ModeSums advanceModes (ModeTable& modes, int count) { return baselineKernels::advanceModes (modes, count); }

void refreshModes (const ModeRefreshInputs& inputs, ModeTable& modes) { baselineKernels::refreshModes (inputs, modes); }
#endif
