#include "RigBench.h"

#include "processor/DunmereAudioProcessor.h"
#include "processor/rig/Rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int rigBlockSize = 64;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
} // namespace

RigBenchResult runRigBench (const Workload& workload)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& instrument = dynamic_cast<DunmereAudioProcessor&> (*processor);
    processor->setPlayConfigDetails (0, 2, workload.sampleRate, rigBlockSize);
    processor->prepareToPlay (workload.sampleRate, rigBlockSize);

    Rig rig;
    rig.prepare (workload.sampleRate, rigBlockSize);
    RigSettings settings;
    settings.driveOn = true;
    settings.delayOn = true;
    settings.reverbOn = true;
    rig.setSettings (settings);

    juce::AudioBuffer<float> buffer (2, rigBlockSize);
    std::vector<float> left ((size_t)rigBlockSize), right ((size_t)rigBlockSize);
    juce::MidiBuffer midi;
    const auto totalSamples = (long long)(workload.seconds * workload.sampleRate);
    size_t nextEvent = 0;
    RigBenchResult result;
    double modeSum = 0.0, squareSum = 0.0;
    long long blocks = 0;

    for (long long blockStart = 0; blockStart < totalSamples; blockStart += rigBlockSize, ++blocks)
    {
        midi.clear();
        while (nextEvent < workload.events.size() && workload.events[nextEvent].sample < blockStart + rigBlockSize)
        {
            const auto& e = workload.events[nextEvent++];
            midi.addEvent (e.message, (int)(e.sample - blockStart));
        }
        buffer.clear();

        const auto started = threadSeconds();
        processor->processBlock (buffer, midi);
        const auto stringsDone = threadSeconds();
        rig.setSettings (settings);
        rig.process (buffer.getReadPointer (0), left.data(), right.data(), rigBlockSize);
        const auto rigDone = threadSeconds();

        result.stringsCpuSeconds += stringsDone - started;
        result.rigCpuSeconds += rigDone - stringsDone;
        result.worstBlockSeconds = std::max (result.worstBlockSeconds, rigDone - started);
        for (const auto& voice : instrument.strings().voices)
            if (voice.note.active)
                modeSum += voice.modeCount;
        for (const auto x : left)
            squareSum += (double)x * (double)x;
    }
    processor->releaseResources();

    const auto rendered = (double)(blocks * rigBlockSize);
    result.audioSeconds = rendered / workload.sampleRate;
    result.blockDeadlineSeconds = rigBlockSize / workload.sampleRate;
    result.meanLiveModes = modeSum / (double)blocks;
    result.rms = std::sqrt (squareSum / rendered);
    return result;
}

void printRigBench (const char* name, const RigBenchResult& r)
{
    const auto cpu = r.stringsCpuSeconds + r.rigCpuSeconds;
    const auto blocks = r.audioSeconds / r.blockDeadlineSeconds;
    std::printf ("%-6s audio %6.2f s  cpu %7.3f s  real-time %6.2fx  mean live modes %6.1f  output rms %.9f\n",
                 name,
                 r.audioSeconds,
                 cpu,
                 r.audioSeconds / cpu,
                 r.meanLiveModes,
                 r.rms);
    std::printf ("       per %d-sample block: strings %.2f us, rig %.2f us (%.2f of the strings); worst block %.1f us of %.1f us (%.1f %%)\n",
                 rigBlockSize,
                 r.stringsCpuSeconds * 1e6 / blocks,
                 r.rigCpuSeconds * 1e6 / blocks,
                 r.rigCpuSeconds / r.stringsCpuSeconds,
                 r.worstBlockSeconds * 1e6,
                 r.blockDeadlineSeconds * 1e6,
                 100.0 * r.worstBlockSeconds / r.blockDeadlineSeconds);
}
} // namespace dunmere
