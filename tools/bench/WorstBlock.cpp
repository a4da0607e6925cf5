/*
 * Plays a synthetic phrase of strums, keyswitches and pitch-wheel vibrato through a freshly made
 * processor and reads the thread's CPU clock around each processBlock call. The phrase comes from
 * a fixed seed, so block i carries the same events in repeated plays at one block size, and the
 * plays can be merged by index into the least time per block. The merged list stays in playing
 * order, which gives the time of the worst block, while a sorted copy gives the percentiles.
 */
#include "WorstBlock.h"

#include "RigBench.h"
#include "ThreadClock.h"

#include "engine/Vocabulary.h"
#include "processor/DunmereAudioProcessor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr double phraseSeconds = 30.0;
constexpr double strumPeriodSeconds = 0.1;
// 16800 samples against 4800 for a strum: every second keyswitch falls on the very sample of a
// strum (33600 is 7 strums), the others halfway between two, so the phrase has both lone and
// combined keyswitch blocks.
constexpr double keyswitchPeriodSeconds = 0.35;
constexpr double vibratoHz = 7.0;
constexpr int wheelMessagesPerBlock = 2;
constexpr int pitchWheelCentre = 8192;
// The centre plus or minus this stays within 1 to 16383, inside the 14 bits of a pitch-wheel
// message.
constexpr int pitchWheelSwing = 8191; // the full range, both ways
constexpr int randomSeed = 26;
// The phrase is played so many times and each block counts with its least
// time: the processor does the same work for it every time, and a stall of
// the machine (another program, an interrupt) is not the block's.
constexpr int plays = 3;

// Shapes with a note on every string, so that each strum moves all six.
constexpr std::array<std::array<int, 6>, 4> chords { {
    { 40, 47, 52, 56, 59, 64 }, // E
    { 40, 45, 52, 57, 61, 64 }, // A
    { 43, 47, 50, 55, 59, 67 }, // G
    { 40, 45, 50, 57, 62, 66 }, // D
} };

// The values index kindNames and the counts in printRow, so the order here and there must agree.
enum class BlockKind
{
    plain,
    strum,
    keyswitch,
    strumAndKeyswitch
};

constexpr const char* kindNames[] { "plain", "strum", "keyswitch", "strum+keyswitch" };
constexpr size_t kindCount = std::size (kindNames);

struct PhraseEvent
{
    // Counted from the start of the phrase; playPhrase subtracts the block's start to get the
    // offset within the block.
    long long sample = 0;
    juce::MidiMessage message;
};

// Asks isKeyswitch about each note from the lowest to the highest, both included. The result must
// not be empty, since a random index is drawn from its size.
std::vector<int> keyswitchNotes()
{
    std::vector<int> notes;
    for (int note = lowestKeyswitchNote; note <= highestKeyswitchNote; ++note)
        if (isKeyswitch (note))
            notes.push_back (note);
    return notes;
}

// The strums and keyswitches of the phrase, in time order; the wheel is
// added per block. Each strum releases the previous chord's notes at the
// sample it strikes the next.
std::vector<PhraseEvent> strumsAndKeyswitches (long long totalSamples)
{
    std::vector<PhraseEvent> events;
    juce::Random random (randomSeed);
    const auto strumPeriod = (long long)std::lround (strumPeriodSeconds * sampleRateHz);
    const auto keyswitchPeriod = (long long)std::lround (keyswitchPeriodSeconds * sampleRateHz);
    const auto keyswitches = keyswitchNotes();

    // Points into the constant chord table, so it stays valid from one strum to the next; null
    // before the first strum, which has nothing to release.
    const std::array<int, 6>* previous = nullptr;
    auto nextKeyswitch = keyswitchPeriod;
    for (long long at = 0; at < totalSamples; at += strumPeriod)
    {
        // Catches up on the keyswitches due since the last strum: the one at 16800 is added when
        // the loop reaches the strum at 19200.
        for (; nextKeyswitch <= at; nextKeyswitch += keyswitchPeriod)
        {
            const auto note = keyswitches[(size_t)random.nextInt ((int)keyswitches.size())];
            events.push_back ({ nextKeyswitch, juce::MidiMessage::noteOn (1, note, (juce::uint8)100) });
            events.push_back ({ nextKeyswitch, juce::MidiMessage::noteOff (1, note) });
        }
        if (previous != nullptr)
            for (const auto note : *previous)
                events.push_back ({ at, juce::MidiMessage::noteOff (1, note) });
        const auto& chord = chords[(size_t)random.nextInt ((int)chords.size())];
        for (const auto note : chord)
            events.push_back ({ at, juce::MidiMessage::noteOn (1, note, (juce::uint8) (60 + random.nextInt (60))) });
        previous = &chord;
    }
    // The sort has to be stable: on a shared sample the note-offs stand before the note-ons, and
    // chords share notes (40 is in E, A and D). Swapped, the release would follow the note just
    // struck.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return events;
}

struct TimedBlock
{
    double seconds = 0.0;
    BlockKind kind = BlockKind::plain;
};

// Each call makes its own processor, so no ringing strings or effect tails carry over from an
// earlier play. The rig is switched on before prepareToPlay, outside the timed part.
std::vector<TimedBlock> playPhrase (int blockSize, bool rigOn)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    if (rigOn)
        switchOnTheWholeRig (dynamic_cast<DunmereAudioProcessor&> (*processor));
    processor->setPlayConfigDetails (0, 2, sampleRateHz, blockSize);
    processor->prepareToPlay (sampleRateHz, blockSize);

    const auto totalSamples = (long long)(phraseSeconds * sampleRateHz);
    const auto events = strumsAndKeyswitches (totalSamples);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    std::vector<TimedBlock> blocks;
    blocks.reserve ((size_t)(totalSamples / blockSize + 1));

    size_t next = 0;
    // Whole blocks alone are played; the 1440000 samples divide evenly into 45000, 22500 or 11250
    // blocks of 32, 64 or 128 frames.
    for (long long start = 0; start + blockSize <= totalSamples; start += blockSize)
    {
        midi.clear();
        bool strum = false, keyswitch = false;
        for (int w = 0; w < wheelMessagesPerBlock; ++w)
        {
            const auto offset = w * blockSize / wheelMessagesPerBlock;
            // The phase comes from the absolute sample, so the vibrato runs on smoothly over block
            // borders; in a 128-frame block the two messages sit at 0 and 64.
            const auto phase = 2.0 * juce::MathConstants<double>::pi * vibratoHz * (double)(start + offset) / sampleRateHz;
            const auto value = pitchWheelCentre + (int)std::lround (pitchWheelSwing * std::sin (phase));
            midi.addEvent (juce::MidiMessage::pitchWheel (1, value), offset);
        }
        // The index carries over from block to block, which relies on the events being in time
        // order.
        for (; next < events.size() && events[next].sample < start + blockSize; ++next)
        {
            const auto& message = events[next].message;
            if (message.isNoteOn())
                (isKeyswitch (message.getNoteNumber()) ? keyswitch : strum) = true;
            midi.addEvent (message, (int)(events[next].sample - start));
        }

        buffer.clear();
        const auto started = threadCpuSeconds();
        processor->processBlock (buffer, midi);
        const auto kind = strum && keyswitch ? BlockKind::strumAndKeyswitch : strum ? BlockKind::strum : keyswitch ? BlockKind::keyswitch : BlockKind::plain;
        blocks.push_back ({ threadCpuSeconds() - started, kind });
    }
    processor->releaseResources();
    return blocks;
}

// Needs a non-empty list in ascending order. With 11250 blocks, q = 0.999 gives index 11238, so 12
// values lie at or above it; the cap keeps q = 1 inside the list.
double quantile (const std::vector<double>& sorted, double q)
{
    return sorted[(size_t)std::min<double> ((double)sorted.size() - 1.0, std::floor (q * (double)sorted.size()))];
}

// Merges by index, so the plays must agree in length and events. The kinds are kept from the first
// play.
std::vector<TimedBlock> leastOfPlays (int blockSize, bool rigOn)
{
    auto least = playPhrase (blockSize, rigOn);
    for (int play = 1; play < plays; ++play)
    {
        const auto again = playPhrase (blockSize, rigOn);
        for (size_t i = 0; i < least.size(); ++i)
            least[i].seconds = std::min (least[i].seconds, again[i].seconds);
    }
    return least;
}

void printRow (int blockSize, const std::vector<TimedBlock>& blocks)
{
    std::vector<double> seconds;
    for (const auto& b : blocks)
        seconds.push_back (b.seconds);
    std::sort (seconds.begin(), seconds.end());
    const auto deadline = blockSize / sampleRateHz;
    const auto p999 = quantile (seconds, 0.999);

    // The kinds of the blocks at or above the 99.9th percentile, and of the worst.
    std::array<int, kindCount> worstKinds {};
    for (const auto& b : blocks)
        if (b.seconds >= p999)
            ++worstKinds[(size_t)b.kind];
    const auto worst = std::max_element (blocks.begin(), blocks.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });

    // The index in playing order gives the block's start: block 375 of 128 frames starts at 1.00
    // s.
    const auto worstAtSeconds = (double)(worst - blocks.begin()) * blockSize / sampleRateHz;
    std::printf ("%6d %8.1f %8.1f %8.1f %8.1f %8.1f %6.1f %%  %-16s %6.2f s ",
                 blockSize,
                 deadline * 1e6,
                 quantile (seconds, 0.5) * 1e6,
                 quantile (seconds, 0.99) * 1e6,
                 p999 * 1e6,
                 seconds.back() * 1e6,
                 seconds.back() / deadline * 100.0,
                 kindNames[(size_t)worst->kind],
                 worstAtSeconds);
    for (size_t k = 0; k < kindCount; ++k)
        if (worstKinds[k] > 0)
            std::printf (" %s %d", kindNames[k], worstKinds[k]);
    std::printf ("\n");
}
} // namespace

// Three plays for each of three block sizes, with the rig off and then on, make 18 plays, or nine
// minutes of audio.
int benchWorstBlock()
{
    std::printf ("worst block: %.0f s at %.0f Hz, a six-string strum every %.0f ms (the last chord released in the same block),\n"
                 "a full-range %.0f Hz vibrato (%d wheel messages a block), a random keyswitch every %.0f ms;\n"
                 "%s per block in us, the least of %d plays\n",
                 phraseSeconds,
                 sampleRateHz,
                 strumPeriodSeconds * 1e3,
                 vibratoHz,
                 wheelMessagesPerBlock,
                 keyswitchPeriodSeconds * 1e3,
                 threadClockName,
                 plays);
    for (const auto rigOn : { false, true })
    {
        if (rigOn)
            std::printf ("\nwith the rig on, every stage (drive, amp, the first built-in cabinet, delay, reverb):\n");
        std::printf ("frames deadline      p50      p99    p99.9      max   max/deadline  worst: kind, time   kinds at or above p99.9\n");
        for (const auto blockSize : { 32, 64, 128 })
            printRow (blockSize, leastOfPlays (blockSize, rigOn));
        std::fflush (stdout);
    }
    return 0;
}
} // namespace dunmere
