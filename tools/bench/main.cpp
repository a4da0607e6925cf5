// dunmere-bench: renders built-in workloads through the instrument's real
// processor, one core, and prints how much faster than real time it runs.
#include "Workloads.h"

#include "processor/DunmereAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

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

constexpr double profileWindowSeconds = 5.0;

// CPU time and live modes of one stretch of a render.
struct ProfileWindow
{
    double cpuSeconds = 0.0;
    double liveModes = 0.0;
    long long blocks = 0;
};

struct BenchResult
{
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
    double meanLiveModes = 0.0;
    double rms = 0.0;
    std::vector<ProfileWindow> profile;
};

BenchResult run (const Workload& workload)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& instrument = dynamic_cast<DunmereAudioProcessor&> (*processor);
    processor->setPlayConfigDetails (0, 2, workload.sampleRate, blockSize);
    processor->prepareToPlay (workload.sampleRate, blockSize);
    if (workload.autoSustain)
    {
        // The gate to recorded samples is closed by the tone knob, so the strings play.
        auto* autoSustain = instrument.parameters.getParameter ("auto_sustain");
        autoSustain->setValueNotifyingHost (1.0f);
        auto* tone = instrument.parameters.getParameter ("bridge_tone");
        tone->setValueNotifyingHost (tone->convertTo0to1 (9.0f));
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto totalSamples = (long long)(workload.seconds * workload.sampleRate);
    size_t nextEvent = 0;
    double modeSum = 0.0;
    double squareSum = 0.0;
    long long blocks = 0;
    const auto blocksPerWindow = std::max (1LL, (long long)(profileWindowSeconds * workload.sampleRate) / blockSize);
    std::vector<ProfileWindow> profile ((size_t)((totalSamples / blockSize) / blocksPerWindow + 1));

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
        const auto blockStarted = threadCpuSeconds();
        processor->processBlock (buffer, midi);
        auto& window = profile[(size_t)(blocks / blocksPerWindow)];
        window.cpuSeconds += threadCpuSeconds() - blockStarted;
        window.liveModes += liveModes (instrument.stringBank);
        ++window.blocks;

        modeSum += liveModes (instrument.stringBank);
        for (int i = 0; i < blockSize; ++i)
            squareSum += (double)buffer.getSample (0, i) * (double)buffer.getSample (0, i);
        ++blocks;
    }
    const auto cpu = threadCpuSeconds() - started;
    processor->releaseResources();

    const auto rendered = (double)(blocks * blockSize);
    return { rendered / workload.sampleRate, cpu, modeSum / (double)blocks, std::sqrt (squareSum / rendered), profile };
}
// CPU per block over the decays: slow arithmetic on vanishing values would
// show as a rising cost per live mode towards the end of each decay.
void printDecayProfile (const std::vector<ProfileWindow>& profile)
{
    for (size_t i = 0; i < profile.size(); ++i)
    {
        const auto& w = profile[i];
        if (w.blocks == 0)
            continue;
        const auto microsecondsPerBlock = w.cpuSeconds / (double)w.blocks * 1e6;
        const auto modes = w.liveModes / (double)w.blocks;
        std::printf ("  %5.0f-%-5.0f s  %8.2f us/block  %6.1f live modes  %7.4f us per mode and block\n",
                     (double)i * profileWindowSeconds,
                     (double)(i + 1) * profileWindowSeconds,
                     microsecondsPerBlock,
                     modes,
                     modes > 0.0 ? microsecondsPerBlock / modes : 0.0);
    }
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const Workload workloads[] { strumWorkload ("strum", 48000.0), leadWorkload (48000.0), strumWorkload ("hires", 96000.0), decayWorkload (48000.0) };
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
        if (workload.autoSustain)
            printDecayProfile (r.profile);
        std::fflush (stdout);
    }
    return 0;
}
