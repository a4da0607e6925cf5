#pragma once

#include "Workloads.h"

namespace dunmere
{
class DunmereAudioProcessor;

// Every stage of the rig switched on, through the processor's own
// parameters: the rig, the drive pedal, the amp, the first built-in
// cabinet, the delay and the reverb.
void switchOnTheWholeRig (DunmereAudioProcessor& instrument);

// The strum phrase in 64-sample blocks through the processor as a host
// plays it, once with the rig off and once with every stage of it on.
struct RigBenchResult
{
    double audioSeconds = 0.0;
    double offCpuSeconds = 0.0;       // the least of the plays with the rig off
    double onCpuSeconds = 0.0;        // the least of the plays with the rig on
    double worstOnBlockSeconds = 0.0; // the slowest block with the rig on, each block's least of the plays
    double blockDeadlineSeconds = 0.0;
    double meanLiveModes = 0.0;
    double rms = 0.0; // with the rig on
};

RigBenchResult runRigBench (const Workload& workload);

// The row in the form of the other workloads' rows (its cpu the rig on),
// and a line on the cost of the rig against the instrument without it.
void printRigBench (const char* name, const RigBenchResult& result);
} // namespace dunmere
