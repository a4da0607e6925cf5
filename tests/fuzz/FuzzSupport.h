#pragma once

// What the fuzz targets share: JUCE set up once, checks that abort with a
// message (libFuzzer then keeps the input that broke them), the bound on the
// instrument's output, the voice-ending render and the growth check of one
// input run again and again.
#include "processor/DunmereAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace dunmere
{
namespace fuzz
{
[[noreturn]] inline void fail (const char* format, ...)
{
    std::va_list args;
    va_start (args, format);
    std::fprintf (stderr, "fuzz invariant broken: ");
    std::vfprintf (stderr, format, args);
    std::fprintf (stderr, "\n");
    va_end (args);
    std::abort();
}

// The framework's timer thread lives only while some timer exists; without
// one for the whole run, every processor would start and stop a thread of its
// own and leave a message behind.
struct IdleTimer : juce::Timer
{
    void timerCallback() override {}
};

// The message thread's objects (timers, the parameter tree) expect JUCE to be
// initialised, as the test runner does it. It is never shut down: libFuzzer
// ends the process with exit(), when JUCE's own statics may already be gone.
inline void initialiseJuce()
{
    juce::initialiseJuce_GUI();
    static const auto* keepsTheTimerThread = new IdleTimer();
    juce::ignoreUnused (keepsTheTimerThread);
}

// Runs what the timers posted while the input ran, as the message thread does
// between blocks; otherwise the undelivered messages pile up from input to input.
inline void dispatchMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); }

// The largest |sample| the processor can write, from the output stage:
//   strings:      six voices, each at most stringVoicePeak
//   sample layer: six voices, each a 24-bit value scaled by 2^-23, so |v| <= 1
//   DC blocker:   y[n] = x[n] - x[n-1] + 0.995 y[n-1] has the impulse response
//                 1, -0.005 * 0.995^(k-1) (k >= 1), whose absolute sum is 2:
//                 |y| <= 2 * max |x|
//   pick scrapes: two slots, each a 16-bit recording (|s| <= 1) at a gain of
//                 at most 1.10; mono carries the mean of the two channels
//   output trim:  at most +6 dB, a gain of 10^0.3
// stringVoicePeak is not a closed form of the modal model: it is about twice
// the largest peak of one voice measured over every string, note,
// articulation, pickup, tone setting, pick direction and the full bend range
// at full velocity, and over legato glides to the top fret (1.057, the high E
// string at note 78, palm muted, bridge pickup, bent up 24 semitones).
inline constexpr float stringVoicePeak = 2.0f;
inline constexpr int stringVoices = 6;
inline constexpr float sampleVoicePeak = 1.0f;
inline constexpr int sampleVoices = 6;
inline constexpr float dcBlockerGain = 2.0f;
inline constexpr float pickScrapeSlotPeak = 1.10f;
inline constexpr int pickScrapeSlots = 2;
inline constexpr float maximumTrimGain = 1.9952624f;
inline constexpr float outputBound = maximumTrimGain * (dcBlockerGain * ((float)stringVoices * stringVoicePeak + (float)sampleVoices * sampleVoicePeak) +
                                                        (float)pickScrapeSlots * pickScrapeSlotPeak);

// The largest |sample| any check has seen in this run, printed at exit.
struct PeakRecord
{
    float peak = 0.0f;

    ~PeakRecord() { std::fprintf (stderr, "fuzz: largest |sample| checked %.6f (the output bound is %.3f)\n", (double)peak, (double)outputBound); }
};

inline PeakRecord& peakRecord()
{
    static PeakRecord record;
    return record;
}

inline void checkSample (float value, float bound, const char* where, long index)
{
    if (!std::isfinite (value))
        fail ("%s: sample %ld is not finite", where, index);
    const auto magnitude = std::abs (value);
    if (magnitude > bound)
        fail ("%s: sample %ld is %g, beyond the bound %g", where, index, (double)value, (double)bound);
    peakRecord().peak = std::max (peakRecord().peak, magnitude);
}

inline void checkBuffer (const juce::AudioBuffer<float>& buffer, const char* where)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            checkSample (samples[i], outputBound, where, i);
    }
}

// A processor with its output layout and rate set, as a host would prepare it.
inline std::unique_ptr<DunmereAudioProcessor> preparedProcessor (double sampleRate, int blockSize, int channels)
{
    auto processor = std::make_unique<DunmereAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (!processor->setBusesLayout (layout))
        fail ("the processor refused %d output channels", channels);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

inline bool anyStringSounds (const DunmereAudioProcessor& processor)
{
    return std::any_of (processor.strings().voices.begin(), processor.strings().voices.end(), [] (const StringVoice& v) { return v.note.active; });
}

inline bool anythingSounds (const DunmereAudioProcessor& processor)
{
    if (anyStringSounds (processor))
        return true;
    for (int slot = 0; slot < SampleVoiceBank::slotCount; ++slot)
        if (processor.sampleVoices().voiceInSlot (slot) != nullptr)
            return true;
    for (int slot = 0; slot < PickScrapePlayer::slotCount; ++slot)
        if (processor.pickScrapes().slot (slot).active)
            return true;
    return false;
}

// A string voice stops by itself 45 s after its note started at the latest;
// recordings and scrapes end with their data. After the input, rendering
// without MIDI must bring everything to rest within that time plus a margin.
inline constexpr double longestNoteSeconds = 45.0;
inline constexpr double voiceEndMarginSeconds = 1.0;
inline constexpr int tailBlockSize = 4096;

// Renders silence-in until nothing sounds; aborts if something still sounds
// after the longest note plus the margin, or if the output leaves its bound.
inline void renderUntilEveryVoiceEnds (DunmereAudioProcessor& processor, double sampleRate, int channels)
{
    juce::AudioBuffer<float> buffer (channels, tailBlockSize);
    juce::MidiBuffer noMidi;
    const auto limit = (long)std::ceil ((longestNoteSeconds + voiceEndMarginSeconds) * sampleRate);

    for (long rendered = 0; anythingSounds (processor); rendered += tailBlockSize)
    {
        if (rendered >= limit)
            fail ("a voice still sounds %.1f s after the last input at %.0f Hz", (double)rendered / sampleRate, sampleRate);
        // The processor adds the on-screen keyboard's events to the block's
        // MIDI, as a host's buffer would take them: like a host, start every
        // block empty, or a key pressed last would be played again each block.
        buffer.clear();
        noMidi.clear();
        processor.processBlock (buffer, noMidi);
        checkBuffer (buffer, "tail render");
    }
}

// Some checks cost far more than the rest of an input (rendering 45 s of a
// sounding voice, preparing a processor to play), so they run on as many
// inputs as their share of the run's time allows. The first input that needs
// one always gets it, so an input replayed on its own is checked in full.
class TimeBudget
{
public:
    TimeBudget (const char* checkName, double shareOfTimeToUse) :
        name (checkName),
        shareOfTime (shareOfTimeToUse)
    {
    }

    ~TimeBudget()
    {
        if (checks > 0)
            std::fprintf (stderr, "fuzz: %s on %d inputs, %.1f s\n", name, checks, spentSeconds);
    }

    TimeBudget (const TimeBudget&) = delete;
    TimeBudget& operator= (const TimeBudget&) = delete;

    bool allowsAnother() const { return spentSeconds <= shareOfTime * elapsedSeconds(); }

    template <typename Check>
    void spend (Check&& check)
    {
        const auto start = Clock::now();
        check();
        spentSeconds += std::chrono::duration<double> (Clock::now() - start).count();
        ++checks;
    }

private:
    using Clock = std::chrono::steady_clock;

    double elapsedSeconds() const { return std::chrono::duration<double> (Clock::now() - started).count(); }

    const char* name;
    double shareOfTime;
    Clock::time_point started = Clock::now();
    double spentSeconds = 0.0;
    int checks = 0;
};

inline TimeBudget& tailBudget()
{
    static TimeBudget budget ("voice-ending render", 0.25);
    return budget;
}

// The resident memory of the process in bytes, or 0 where it cannot be read.
inline std::size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (std::size_t)resident * (std::size_t)sysconf (_SC_PAGESIZE);
}

// Resident memory only means something when AddressSanitizer does not hold
// freed memory back in its quarantine; the replay runs switch that off.
inline bool quarantineIsOff()
{
    const auto* options = std::getenv ("ASAN_OPTIONS");
    return options != nullptr && std::strstr (options, "quarantine_size_mb=0") != nullptr;
}

// When libFuzzer runs one input again and again (-runs=N on a file), the live
// heap and the resident memory after a few warm-up runs must stay where they
// were: anything kept per run (a cache, a growing list, an undispatched
// message, a mapping never unmapped) shows up here even when it is still
// referenced and so no leak.
class RepeatedRunGrowthCheck
{
public:
    void afterRun (const std::uint8_t* data, std::size_t size)
    {
        if (size == lastInput.size() && std::equal (data, data + size, lastInput.begin()))
            ++repeats;
        else
        {
            lastInput.assign (data, data + size);
            repeats = 1;
        }

        const auto live = __sanitizer_get_current_allocated_bytes();
        const auto resident = quarantineIsOff() ? residentBytes() : 0;

        if (repeats == warmUpRuns)
        {
            liveBaseline = live;
            residentBaseline = resident;
        }
        else if (repeats > warmUpRuns)
        {
            if (live > liveBaseline + allowedHeapGrowthBytes)
                fail ("the live heap grew by %zu bytes over %d runs of one input", live - liveBaseline, repeats - warmUpRuns);
            if (resident > residentBaseline + allowedResidentGrowthBytes)
                fail ("the resident memory grew by %zu bytes over %d runs of one input", resident - residentBaseline, repeats - warmUpRuns);
        }
    }

private:
    static constexpr int warmUpRuns = 5;
    static constexpr std::size_t allowedHeapGrowthBytes = 64 * 1024;
    static constexpr std::size_t allowedResidentGrowthBytes = 4 * 1024 * 1024;

    std::vector<std::uint8_t> lastInput;
    int repeats = 0;
    std::size_t liveBaseline = 0;
    std::size_t residentBaseline = 0;
};

inline void afterRun (const std::uint8_t* data, std::size_t size)
{
    static RepeatedRunGrowthCheck check;
    check.afterRun (data, size);
}
} // namespace fuzz
} // namespace dunmere
