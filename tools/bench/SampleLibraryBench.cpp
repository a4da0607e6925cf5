#include "SampleLibraryBench.h"

#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace dunmere
{
namespace
{
constexpr double performanceRate = 48000.0;
constexpr int performanceBlockSize = 256;
constexpr double performanceSeconds = 30.0;
constexpr double secondsBetweenNotes = 0.08;

// Resident memory of one kind: "RssAnon" (heap and the like) or "RssFile"
// (pages of mapped files, which the system can drop and read again).
long residentKiB (const std::string& kind)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (kind + ":", 0) == 0)
            return std::stol (line.substr (kind.size() + 1));
    return -1;
}

struct ThreadFaults
{
    long major = 0, minor = 0;
};

ThreadFaults faultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return { usage.ru_majflt, usage.ru_minflt };
}
} // namespace

int benchSampleLibrary (const juce::File& executableFolder)
{
    const auto heapBefore = residentKiB ("RssAnon"), mappedBefore = residentKiB ("RssFile");
    const auto started = std::chrono::steady_clock::now();
    DunmereAudioProcessor processor;
    processor.setSampleLibrarySearchFolder (executableFolder);
    const auto built = std::chrono::steady_clock::now();
    std::printf ("library index: %.3f s to build, resident memory %+ld KiB anonymous, %+ld KiB of mapped files\n",
                 std::chrono::duration<double> (built - started).count(),
                 residentKiB ("RssAnon") - heapBefore,
                 residentKiB ("RssFile") - mappedBefore);

    auto* autoSustain = processor.parameters.getParameter (ParameterIds::autoSustain);
    autoSustain->setValueNotifyingHost (1.0f);
    processor.setRateAndBufferSizeDetails (performanceRate, performanceBlockSize);
    processor.prepareToPlay (performanceRate, performanceBlockSize);

    ThreadFaults faults;
    int notes = 0;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, performanceBlockSize);
            juce::MidiBuffer midi;
            juce::Random random (20261221);
            const auto samplesBetweenNotes = (long)(secondsBetweenNotes * performanceRate);
            const auto total = (long)(performanceSeconds * performanceRate);
            const auto before = faultsOfThisThread();
            for (long start = 0; start < total; start += performanceBlockSize)
            {
                midi.clear();
                const auto nextNote = ((start + samplesBetweenNotes - 1) / samplesBetweenNotes) * samplesBetweenNotes;
                if (nextNote < start + performanceBlockSize)
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, 28 + random.nextInt (69), (juce::uint8) (1 + random.nextInt (127))), (int)(nextNote - start));
                    ++notes;
                }
                processor.processBlock (buffer, midi);
                // Real time: the disk and the read-ahead get the time a device would give them.
                std::this_thread::sleep_for (std::chrono::microseconds ((long)(1.0e6 * performanceBlockSize / performanceRate)));
            }
            const auto after = faultsOfThisThread();
            faults = { after.major - before.major, after.minor - before.minor };
        });
    audio.join();

    std::printf (
        "performance: %.0f s, %d notes, audio thread took %ld major and %ld minor page faults\n", performanceSeconds, notes, faults.major, faults.minor);
    return 0;
}
} // namespace dunmere
