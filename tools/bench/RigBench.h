#pragma once

#include "Workloads.h"

namespace dunmere
{
// The strum phrase in 64-sample blocks through the processor and then
// through the rig with every stage on, each timed on its own.
struct RigBenchResult
{
    double audioSeconds = 0.0;
    double stringsCpuSeconds = 0.0;
    double rigCpuSeconds = 0.0;
    double worstBlockSeconds = 0.0; // processor and rig together
    double blockDeadlineSeconds = 0.0;
    double meanLiveModes = 0.0;
    double rms = 0.0;
};

RigBenchResult runRigBench (const Workload& workload);

// The row in the form of the other workloads' rows, and a line on the split.
void printRigBench (const char* name, const RigBenchResult& result);
} // namespace dunmere
