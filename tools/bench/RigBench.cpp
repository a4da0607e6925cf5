#include "RigBench.h"

#include "ThreadClock.h"

#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int rigBlockSize = 64;
// Each block counts with its least time over the plays: the processor does
// the same work for it every time, and a stall of the machine is not the block's.
constexpr int plays = 3;

struct Play
{
    std::vector<double> blockSeconds;
    double meanLiveModes = 0.0;
    double rms = 0.0;
};

Play play (const Workload& workload, bool rigOn)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& instrument = dynamic_cast<DunmereAudioProcessor&> (*processor);
    if (rigOn)
        switchOnTheWholeRig (instrument);
    processor->setPlayConfigDetails (0, 2, workload.sampleRate, rigBlockSize);
    processor->prepareToPlay (workload.sampleRate, rigBlockSize);

    juce::AudioBuffer<float> buffer (2, rigBlockSize);
    juce::MidiBuffer midi;
    const auto totalSamples = (long long)(workload.seconds * workload.sampleRate);
    size_t nextEvent = 0;
    Play result;
    result.blockSeconds.reserve ((size_t)(totalSamples / rigBlockSize + 1));
    double modeSum = 0.0, squareSum = 0.0;

    for (long long blockStart = 0; blockStart < totalSamples; blockStart += rigBlockSize)
    {
        midi.clear();
        while (nextEvent < workload.events.size() && workload.events[nextEvent].sample < blockStart + rigBlockSize)
        {
            const auto& e = workload.events[nextEvent++];
            midi.addEvent (e.message, (int)(e.sample - blockStart));
        }
        buffer.clear();

        const auto started = threadCpuSeconds();
        processor->processBlock (buffer, midi);
        result.blockSeconds.push_back (threadCpuSeconds() - started);

        for (const auto& voice : instrument.strings().voices)
            if (voice.note.active)
                modeSum += voice.modeCount;
        for (int n = 0; n < rigBlockSize; ++n)
            squareSum += (double)buffer.getSample (0, n) * (double)buffer.getSample (0, n);
    }
    processor->releaseResources();

    const auto blocks = (double)result.blockSeconds.size();
    result.meanLiveModes = modeSum / blocks;
    result.rms = std::sqrt (squareSum / (blocks * rigBlockSize));
    return result;
}

// The plays' least total, and each block's least time over the plays.
struct Least
{
    double totalSeconds = 0.0;
    std::vector<double> blockSeconds;
    Play first;

    void take (Play played)
    {
        double total = 0.0;
        for (const auto s : played.blockSeconds)
            total += s;
        if (blockSeconds.empty())
        {
            totalSeconds = total;
            blockSeconds = played.blockSeconds;
            first = std::move (played);
            return;
        }
        totalSeconds = std::min (totalSeconds, total);
        for (size_t i = 0; i < blockSeconds.size(); ++i)
            blockSeconds[i] = std::min (blockSeconds[i], played.blockSeconds[i]);
    }
};

void setRaw (DunmereAudioProcessor& instrument, const char* id, float raw)
{
    auto* parameter = instrument.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}
} // namespace

void switchOnTheWholeRig (DunmereAudioProcessor& instrument)
{
    for (const auto* id : { ParameterIds::rig, ParameterIds::driveOn, ParameterIds::delayOn, ParameterIds::reverbOn })
        setRaw (instrument, id, 1.0f);
    setRaw (instrument, ParameterIds::cabinet, 0.0f); // the first built-in cabinet
    instrument.followRigChoices();
}

RigBenchResult runRigBench (const Workload& workload)
{
    // The plays with the rig off and on take turns, so that a machine that
    // slows down or speeds up during the run weighs on both alike.
    Least off, on;
    for (int p = 0; p < plays; ++p)
    {
        off.take (play (workload, false));
        on.take (play (workload, true));
    }

    RigBenchResult result;
    const auto blocks = (double)on.blockSeconds.size();
    result.audioSeconds = blocks * rigBlockSize / workload.sampleRate;
    result.blockDeadlineSeconds = rigBlockSize / workload.sampleRate;
    result.offCpuSeconds = off.totalSeconds;
    result.onCpuSeconds = on.totalSeconds;
    result.worstOnBlockSeconds = *std::max_element (on.blockSeconds.begin(), on.blockSeconds.end());
    result.meanLiveModes = on.first.meanLiveModes;
    result.rms = on.first.rms;
    return result;
}

void printRigBench (const char* name, const RigBenchResult& r)
{
    const auto blocks = r.audioSeconds / r.blockDeadlineSeconds;
    std::printf ("%-6s audio %6.2f s  cpu %7.3f s  real-time %6.2fx  mean live modes %6.1f  output rms %.9f\n",
                 name,
                 r.audioSeconds,
                 r.onCpuSeconds,
                 r.audioSeconds / r.onCpuSeconds,
                 r.meanLiveModes,
                 r.rms);
    const auto offMicroseconds = r.offCpuSeconds * 1e6 / blocks;
    const auto onMicroseconds = r.onCpuSeconds * 1e6 / blocks;
    std::printf ("       per %d-sample block: rig off %.2f us, rig on %.2f us (%.2fx: the rig %.2f us, %.2f times the instrument's own);"
                 " worst block with the rig on %.1f us of %.1f us (%.1f %%)\n",
                 rigBlockSize,
                 offMicroseconds,
                 onMicroseconds,
                 onMicroseconds / offMicroseconds,
                 onMicroseconds - offMicroseconds,
                 (onMicroseconds - offMicroseconds) / offMicroseconds,
                 r.worstOnBlockSeconds * 1e6,
                 r.blockDeadlineSeconds * 1e6,
                 100.0 * r.worstOnBlockSeconds / r.blockDeadlineSeconds);
}
} // namespace dunmere
