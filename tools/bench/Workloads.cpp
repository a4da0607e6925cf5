#include "Workloads.h"
#include "ThreadClock.h"

#include "engine/Vocabulary.h"
#include "processor/DunmereAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace dunmere
{
namespace
{
constexpr double workloadSeconds = 30.0;
constexpr int channel = 1;

constexpr int keyFor (Articulation::Index articulation) { return describe (articulation).keyswitchNote; }

long long at (double seconds, double sampleRate) { return (long long)std::llround (seconds * sampleRate); }

void add (Workload& w, double seconds, const juce::MidiMessage& m) { w.events.push_back ({ at (seconds, w.sampleRate), m }); }

void addNote (Workload& w, double start, double length, int note, juce::uint8 velocity)
{
    add (w, start, juce::MidiMessage::noteOn (channel, note, velocity));
    add (w, start + length, juce::MidiMessage::noteOff (channel, note));
}

void addKeyswitch (Workload& w, double time, int note)
{
    // Just before the note it prepares, released at once.
    addNote (w, std::max (0.0, time - 0.002), 0.001, note, 100);
}

void sortEvents (Workload& w)
{
    std::stable_sort (w.events.begin(), w.events.end(), [] (const WorkloadEvent& a, const WorkloadEvent& b) { return a.sample < b.sample; });
}
} // namespace

Workload strumWorkload (const char* name, double sampleRate)
{
    Workload w { name, sampleRate, workloadSeconds, {} };
    constexpr int chord[] { 40, 47, 52, 56, 59, 64 };
    constexpr double strumInterval = 0.5;
    constexpr double holdSeconds = 0.45;

    int strum = 0;
    for (double t = 0.0; t + holdSeconds < workloadSeconds; t += strumInterval, ++strum)
        for (int note : chord)
            addNote (w, t, holdSeconds, note, strum % 2 == 0 ? 90 : 110);

    sortEvents (w);
    return w;
}

Workload scrapeWorkload (double sampleRate)
{
    auto w = strumWorkload ("scrape", sampleRate);
    constexpr double strikeInterval = 0.5;
    constexpr double scrapeHoldSeconds = 0.4; // letting go of the key fades the scrape out
    int strike = 0;
    for (double t = 0.0; t < workloadSeconds; t += strikeInterval, ++strike)
        addNote (w, t, scrapeHoldSeconds, describe (strike % 2 == 0 ? PickScrapeKind::shortScrape : PickScrapeKind::longScrape).keyswitchNote, 100);

    sortEvents (w);
    return w;
}

Workload leadWorkload (double sampleRate)
{
    Workload w { "lead", sampleRate, workloadSeconds, {} };
    constexpr double sixteenth = 0.125; // 120 bpm
    constexpr double bar = 16 * sixteenth;
    constexpr int line[] { 52, 55, 57, 59, 62, 64, 67, 69, 71, 69, 67, 64, 62, 59, 57, 55 };
    constexpr Articulation::Index beatArticulations[] { Articulation::vibrato, Articulation::slideUp, Articulation::legatoSlide, Articulation::sustain };

    for (double barStart = 0.0; barStart + bar <= workloadSeconds; barStart += bar)
    {
        for (int step = 0; step < 16; ++step)
        {
            const auto beat = step / 4;
            const auto time = barStart + step * sixteenth;
            if (step % 4 == 0)
                addKeyswitch (w, time, keyFor (beatArticulations[beat]));

            // Legato notes overlap the next one so that each glides from the last.
            const auto legato = beatArticulations[beat] == Articulation::legatoSlide;
            const auto length = legato ? sixteenth * 1.1 : sixteenth * 0.9;
            addNote (w, time, length, line[step], (juce::uint8) (80 + 10 * (step % 4)));

            if (step == 15)
                addNote (w, time + sixteenth * 0.5, 0.01, keyFor (Articulation::slideDown), 100);
        }

        // The wheel rises a semitone and returns over the second half of the bar.
        for (int k = 0; k <= 50; ++k)
        {
            const auto shape = std::sin (juce::MathConstants<double>::pi * k / 50.0);
            const auto value = 8192 + (int)std::lround (shape * 4095.0);
            add (w, barStart + bar * 0.5 + k * (bar * 0.5 / 50.0), juce::MidiMessage::pitchWheel (channel, value));
        }
    }

    sortEvents (w);
    return w;
}

Workload decayWorkload (double sampleRate)
{
    constexpr double decaySeconds = 300.0;
    constexpr double strikeInterval = 50.0; // longer than the longest a string rings
    constexpr int chord[] { 40, 47, 52, 56, 59, 64 };

    Workload w { "decay", sampleRate, decaySeconds, {} };
    w.autoSustain = true;
    for (double t = 0.0; t < decaySeconds; t += strikeInterval)
        for (int note : chord)
            addNote (w, t, 0.2, note, 120);

    sortEvents (w);
    return w;
}

Workload chordWorkload (double sampleRate)
{
    Workload w { "chords", sampleRate, workloadSeconds, {} };
    w.strumMode = true;
    const std::vector<std::vector<int>> chords { { 48, 52, 55 }, { 43, 47, 50 }, { 45, 48, 52 }, { 41, 45, 48 } };
    constexpr double barSeconds = 2.0;
    constexpr double eighthSeconds = barSeconds / 8.0;
    const auto key = [] (StrumStroke stroke) { return strumKeyDescriptions[(size_t)stroke].note; };

    int bar = 0;
    for (double t = 0.0; t + barSeconds <= workloadSeconds; t += barSeconds, ++bar)
    {
        for (int note : chords[(size_t)bar % chords.size()])
            addNote (w, t, barSeconds - 0.01, note, 90);
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const auto muted = eighth % 4 == 3;
            const auto up = eighth % 2 == 1;
            const auto stroke = muted ? (up ? StrumStroke::mutedUp : StrumStroke::mutedDown) : (up ? StrumStroke::up : StrumStroke::down);
            addNote (w, t + 0.001 + eighth * eighthSeconds, 0.05, key (stroke), (juce::uint8) (up ? 80 : 105));
        }
        addNote (w, t + barSeconds - 0.02, 0.01, key (StrumStroke::damp), 100);
    }

    sortEvents (w);
    return w;
}

EventFloodFigures measureEventFlood (int noteOns, bool spread)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockFrames = 64;
    constexpr int floodedBlocks = 64;
    constexpr int quietBlocksBetween = 8; // the strings ring on between floods
    constexpr int firstPlayableNote = 33;
    constexpr int lastPlayableNote = 86;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setPlayConfigDetails (0, 2, sampleRate, blockFrames);
    processor->prepareToPlay (sampleRate, blockFrames);

    std::mt19937 random (2026);
    std::uniform_int_distribution<int> notes (firstPlayableNote, lastPlayableNote);
    std::uniform_int_distribution<int> velocities (1, 127);
    juce::AudioBuffer<float> buffer (2, blockFrames);
    juce::MidiBuffer quiet;
    std::vector<double> microseconds;
    for (int block = 0; block < floodedBlocks; ++block)
    {
        juce::MidiBuffer flood;
        for (int i = 0; i < noteOns; ++i)
            flood.addEvent (juce::MidiMessage::noteOn (channel, notes (random), (juce::uint8)velocities (random)), spread ? i * blockFrames / noteOns : 0);

        buffer.clear();
        const auto started = threadCpuSeconds() * 1e6;
        processor->processBlock (buffer, flood);
        microseconds.push_back (threadCpuSeconds() * 1e6 - started);

        for (int k = 0; k < quietBlocksBetween; ++k)
        {
            buffer.clear();
            processor->processBlock (buffer, quiet);
        }
        juce::MidiBuffer release;
        for (int note = firstPlayableNote; note <= lastPlayableNote; ++note)
            release.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
        buffer.clear();
        processor->processBlock (buffer, release);
    }
    processor->releaseResources();

    std::sort (microseconds.begin(), microseconds.end());
    return { noteOns, spread, blockFrames / sampleRate * 1e6, microseconds[microseconds.size() / 2], microseconds.back() };
}
} // namespace dunmere
