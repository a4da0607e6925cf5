// dunmere-bench: renders built-in workloads through the instrument's real
// processor, one core, and prints how much faster than real time it runs.
#include "Workloads.h"

#include "processor/DunmereAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace
{
constexpr int blockSize = 256;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int liveModes (const StringBank& bank)
{
    int count = 0;
    for (const auto& voice : bank.voices)
        if (voice.active)
            count += voice.modeCount;
    return count;
}

struct BenchResult
{
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
    double meanLiveModes = 0.0;
    double rms = 0.0;
};

BenchResult run (const Workload& workload)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& instrument = dynamic_cast<DunmereAudioProcessor&> (*processor);
    processor->setPlayConfigDetails (0, 2, workload.sampleRate, blockSize);
    processor->prepareToPlay (workload.sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto totalSamples = (long long)(workload.seconds * workload.sampleRate);
    size_t nextEvent = 0;
    double modeSum = 0.0;
    double squareSum = 0.0;
    long long blocks = 0;

    const auto started = threadCpuSeconds();
    for (long long blockStart = 0; blockStart < totalSamples; blockStart += blockSize)
    {
        midi.clear();
        while (nextEvent < workload.events.size() && workload.events[nextEvent].sample < blockStart + blockSize)
        {
            const auto& e = workload.events[nextEvent++];
            midi.addEvent (e.message, (int)(e.sample - blockStart));
        }

        buffer.clear();
        processor->processBlock (buffer, midi);

        modeSum += liveModes (instrument.stringBank);
        for (int i = 0; i < blockSize; ++i)
            squareSum += (double)buffer.getSample (0, i) * (double)buffer.getSample (0, i);
        ++blocks;
    }
    const auto cpu = threadCpuSeconds() - started;
    processor->releaseResources();

    const auto rendered = (double)(blocks * blockSize);
    return { rendered / workload.sampleRate, cpu, modeSum / (double)blocks, std::sqrt (squareSum / rendered) };
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const Workload workloads[] { strumWorkload ("strum", 48000.0), leadWorkload (48000.0), strumWorkload ("hires", 96000.0) };
    for (const auto& workload : workloads)
    {
        const auto r = run (workload);
        std::printf ("%-6s audio %6.2f s  cpu %7.3f s  real-time %6.2fx  mean live modes %6.1f  output rms %.9f\n",
                     workload.name,
                     r.audioSeconds,
                     r.cpuSeconds,
                     r.audioSeconds / r.cpuSeconds,
                     r.meanLiveModes,
                     r.rms);
        std::fflush (stdout);
    }
    return 0;
}
