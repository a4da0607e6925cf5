// The block loop with stages added after the processor's own: a stage that
// still rings keeps the loop running, and skipping silent runs changes no bit.
#include "support/EchoStage.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Renders the MIDI events (positions in samples from the start) and then
// blocks of nothing, channel by channel.
std::vector<std::vector<float>> renderAll (ProcessorHarness& h, const std::vector<std::pair<juce::MidiMessage, int>>& events, int totalSamples)
{
    std::vector<std::vector<float>> out ((size_t)h.buffer.getNumChannels());
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, position] : events)
            if (position >= start && position < start + blockSize)
                midi.addEvent (message, position - start);
        const auto& block = h.render (midi, blockSize);
        for (int c = 0; c < block.getNumChannels(); ++c)
            out[(size_t)c].insert (out[(size_t)c].end(), block.getReadPointer (c), block.getReadPointer (c) + blockSize);
    }
    return out;
}

int lastSounding (const std::vector<float>& samples)
{
    for (auto n = (int)samples.size() - 1; n >= 0; --n)
        if (std::bit_cast<std::uint32_t> (samples[(size_t)n]) != 0)
            return n;
    return -1;
}

juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// Two damped notes, on the neck pickup and then as dead notes, which fall
// silent within a second or two.
const std::vector<std::pair<juce::MidiMessage, int>> dampedNotes {
    { on (14), 0 },    { off (14), 1 },    { on (52, 110), 10 },  { off (52), 2000 }, //
    { on (26), 5000 }, { off (26), 5001 }, { on (64, 90), 5002 }, { off (64), 9000 },
};
} // namespace

TEST (SignalChain, ARingingStageKeepsTheOutputGoingUntilItsTailIsDone)
{
    constexpr int totalSamples = 48000 * 5;
    for (int channels : { 1, 2 })
    {
        ProcessorHarness plain (sampleRate, blockSize, channels);
        const auto dry = renderAll (plain, dampedNotes, totalSamples);

        ProcessorHarness echoed (sampleRate, blockSize, channels);
        auto& echo = ProcessorTestAccess::chain (*echoed.processor).add<EchoStage> (0.75);
        echoed.processor->prepareToPlay (sampleRate, blockSize);
        EXPECT_DOUBLE_EQ (echoed.processor->getTailLengthSeconds(), plain.processor->getTailLengthSeconds() + 0.75);
        const auto wet = renderAll (echoed, dampedNotes, totalSamples);

        const auto delay = (size_t)echo.delay();
        ASSERT_EQ (delay, 36000u);
        const auto drySoundEnds = lastSounding (dry[0]);
        ASSERT_GT (drySoundEnds, 9000);
        ASSERT_LT ((size_t)drySoundEnds + delay, (size_t)(totalSamples - blockSize)) << "the dry sound must end well before the render";

        for (size_t c = 0; c < dry.size(); ++c)
            for (size_t n = 0; n < dry[c].size(); ++n)
                // The block flushes denormals to zero; this sum does not.
                ASSERT_NEAR (wet[c][n], dry[c][n] + 0.5f * (n >= delay ? dry[c][n - delay] : 0.0f), std::numeric_limits<float>::min())
                    << channels << " channels, sample " << n;
        // The echo sounds long after the sources fell silent (its very end is
        // flushed to zero with the denormals).
        EXPECT_GT (lastSounding (wet[0]), drySoundEnds + (int)delay / 2) << channels;
    }
}

// With a stage that is never at rest the loop renders every run; the output
// is the same to the bit, in silence, after the DC blocker's ring, around
// pick scrapes, mono and stereo.
TEST (SignalChain, SkippingSilentRunsChangesNoBit)
{
    auto phrase = dampedNotes;
    for (auto [message, position] : { std::pair { on (18), 30000 }, { off (18), 50000 }, { on (19), 100000 }, { off (19), 150000 } })
        phrase.emplace_back (message, position);

    constexpr int totalSamples = 48000 * 4;
    for (int channels : { 1, 2 })
    {
        ProcessorHarness skipping (sampleRate, blockSize, channels);
        const auto skipped = renderAll (skipping, phrase, totalSamples);

        ProcessorHarness awake (sampleRate, blockSize, channels);
        ProcessorTestAccess::chain (*awake.processor).add<AlwaysAwakeStage>();
        awake.processor->prepareToPlay (sampleRate, blockSize);
        const auto rendered = renderAll (awake, phrase, totalSamples);

        ASSERT_GT (lastSounding (skipped[0]), 150000) << "the second scrape sounds";
        for (size_t c = 0; c < skipped.size(); ++c)
            for (size_t n = 0; n < skipped[c].size(); ++n)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (rendered[c][n]), std::bit_cast<std::uint32_t> (skipped[c][n]))
                    << channels << " channels, sample " << n;
    }
}

TEST (SignalChain, ReleaseSilencesTheStages)
{
    ProcessorHarness h (sampleRate, blockSize, 2);
    auto& echo = ProcessorTestAccess::chain (*h.processor).add<EchoStage> (0.1);
    h.processor->prepareToPlay (sampleRate, blockSize);
    renderAll (h, { { on (52), 0 } }, 4800);
    ASSERT_FALSE (echo.atRest());
    h.processor->releaseResources();
    EXPECT_TRUE (echo.atRest());
}
} // namespace dunmere
