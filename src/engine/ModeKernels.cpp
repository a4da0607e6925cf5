#include "ModeKernels.h"

#include <cmath>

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

bool cpuHasAvx2AndFma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// Decided before main, so the audio thread only ever reads it.
const bool useAvx2 = cpuHasAvx2AndFma();
} // namespace

const HarmonicTables& harmonicTables() { return harmonicConstants; }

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
