// The rig as the instrument plays it: the same as re-amping the instrument's
// direct input, silent and untouched while switched off, and kept running by
// the block loop until its tail has rung out.
#include "processor/rig/Rig.h"
#include "processor/rig/RigStage.h"
#include "samples/WavFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int reampChunkFrames = 4096; // as dunmere-render --reamp runs the rig

using Events = std::vector<std::pair<juce::MidiMessage, int>>;
using Channels = std::vector<std::vector<float>>;

juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// An open E chord struck string by string, held, then a melody over it: no
// pick scrapes, so the direct input is mono.
Events strummedPhrase()
{
    Events events;
    const int chord[] { 40, 47, 52, 56, 59, 64 };
    for (int i = 0; i < 6; ++i)
        events.push_back ({ on (chord[i], 110), 600 + i * 480 });
    for (int i = 0; i < 6; ++i)
        events.push_back ({ off (chord[i]), 96000 });
    const int melody[] { 64, 66, 68, 71, 69, 68 };
    for (int i = 0; i < 6; ++i)
    {
        events.push_back ({ on (melody[i], 90), 100000 + i * 9000 });
        events.push_back ({ off (melody[i]), 100000 + i * 9000 + 8000 });
    }
    return events;
}

Channels play (ProcessorHarness& h, const Events& events, int totalSamples)
{
    Channels out ((size_t)h.buffer.getNumChannels());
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

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto x : samples)
        peak = std::max (peak, std::abs (x));
    return peak;
}

double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    if (a.size() != b.size())
        return false;
    for (size_t n = from; n < a.size(); ++n)
        if (std::bit_cast<std::uint32_t> (a[n]) != std::bit_cast<std::uint32_t> (b[n]))
            return false;
    return true;
}
} // namespace

TEST (RigInTheInstrument, PlayingLiveSoundsLikeReampingTheDirectInput)
{
    constexpr int totalSamples = 48000 * 5;
    ProcessorHarness direct (rate, blockSize);
    const auto input = play (direct, strummedPhrase(), totalSamples);
    ASSERT_TRUE (bitIdentical (input[0], input[1])) << "the phrase should be mono";

    ProcessorHarness live (rate, blockSize);
    live.setRaw ("rig", 1.0f);
    const auto played = play (live, strummedPhrase(), totalSamples);

    // The re-amp: the rig alone, at its defaults, over the direct input.
    Rig rig;
    rig.prepare (rate, reampChunkFrames);
    rig.setSettings (RigSettings {});
    Channels reamped (2, std::vector<float> ((size_t)totalSamples));
    for (int start = 0; start < totalSamples; start += reampChunkFrames)
    {
        const auto n = std::min (reampChunkFrames, totalSamples - start);
        rig.process (input[0].data() + start, reamped[0].data() + start, reamped[1].data() + start, n);
    }

    const auto peak = std::max (peakOf (played[0]), peakOf (played[1]));
    // A strummed chord through the default rig: loud enough, never clipping.
    EXPECT_GT (decibels (peak), -12.0);
    EXPECT_LT (decibels (peak), -3.0);
    for (size_t c = 0; c < 2; ++c)
    {
        float largest = 0.0f;
        for (size_t n = 0; n < (size_t)totalSamples; ++n)
            largest = std::max (largest, std::abs (played[c][n] - reamped[c][n]));
        EXPECT_LT (decibels (largest / peak), -90.0) << "channel " << c;
    }
}

TEST (RigInTheInstrument, SwitchedOffItLeavesEveryBitAsItWas)
{
    constexpr int totalSamples = 48000 * 4;
    constexpr int switchedOffAt = blockSize * 94; // about a second, at a block's start
    ProcessorHarness untouched (rate, blockSize);
    const auto expected = play (untouched, strummedPhrase(), totalSamples);

    // Every rig setting turned, the master switch left off.
    ProcessorHarness turned (rate, blockSize);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "drive_on", 1 }, { "amp_voicing", 1 }, { "amp_gain", 10 }, { "cab", 2 }, { "delay_on", 1 }, { "reverb_mix", 1 }, { "amp_bright", 1 } })
        turned.setRaw (id, value);
    turned.processor->followRigChoices();
    EXPECT_EQ (turned.processor->getLatencySamples(), 0);
    const auto offThroughout = play (turned, strummedPhrase(), totalSamples);
    for (size_t c = 0; c < 2; ++c)
        EXPECT_TRUE (bitIdentical (offThroughout[c], expected[c])) << "channel " << c;

    // On for a second, then off: once the switch's short crossfade is over,
    // exactly the direct input.
    const auto fadeFrames = (size_t)std::ceil (RigStage::switchFadeSeconds * rate);
    ProcessorHarness switched (rate, blockSize);
    switched.setRaw ("rig", 1.0f);
    switched.processor->followRigChoices();
    EXPECT_GT (switched.processor->getLatencySamples(), 0);
    auto first = play (switched, strummedPhrase(), switchedOffAt);
    switched.setRaw ("rig", 0.0f);
    switched.processor->followRigChoices();
    EXPECT_EQ (switched.processor->getLatencySamples(), 0);
    Events later;
    for (const auto& [message, position] : strummedPhrase())
        if (position >= switchedOffAt)
            later.push_back ({ message, position - switchedOffAt });
    const auto rest = play (switched, later, totalSamples - switchedOffAt);
    for (size_t c = 0; c < 2; ++c)
    {
        first[c].insert (first[c].end(), rest[c].begin(), rest[c].end());
        EXPECT_FALSE (bitIdentical (first[c], expected[c])) << "the rig was heard";
        EXPECT_TRUE (bitIdentical (first[c], expected[c], switchedOffAt + fadeFrames)) << "channel " << c;
    }
}

// Switched while the chord rings, either way, the output crossfades: no
// step from one sample to the next at the switch stands out from the steps
// that the direct input and the rig's sound make on their own around it. The
// switch falls on the block boundary where a cut would jump furthest: the
// direct input at its largest for the rig coming in (it starts from
// silence), the two sounds furthest apart for it going out.
TEST (RigInTheInstrument, SwitchingWhileItSoundsCrossfadesWithoutAClick)
{
    constexpr int totalSamples = 48000 * 2;
    constexpr int aroundFrames = 4800;                                           // 0.1 s each side
    const auto fadeFrames = (int)std::ceil (RigStage::switchFadeSeconds * rate); // the switch's own stretch
    ProcessorHarness directHarness (rate, blockSize);
    const auto direct = play (directHarness, strummedPhrase(), totalSamples);
    ProcessorHarness wetHarness (rate, blockSize);
    wetHarness.setRaw ("rig", 1.0f);
    const auto wet = play (wetHarness, strummedPhrase(), totalSamples);

    for (const auto rigOnFirst : { false, true })
    {
        SCOPED_TRACE (rigOnFirst ? "switched off" : "switched on");
        auto switchAt = 0;
        auto widestCut = 0.0f;
        for (auto at = blockSize * 60; at <= blockSize * 90; at += blockSize) // 0.64 to 0.96 s, the chord ringing
        {
            const auto cut = rigOnFirst ? std::abs (direct[0][(size_t)at] - wet[0][(size_t)at - 1]) : std::abs (direct[0][(size_t)at - 1]);
            if (cut > widestCut)
            {
                switchAt = at;
                widestCut = cut;
            }
        }

        ProcessorHarness h (rate, blockSize);
        h.setRaw ("rig", rigOnFirst ? 1.0f : 0.0f);
        auto out = play (h, strummedPhrase(), switchAt);
        h.setRaw ("rig", rigOnFirst ? 0.0f : 1.0f);
        Events later;
        for (const auto& [message, position] : strummedPhrase())
            if (position >= switchAt)
                later.push_back ({ message, position - switchAt });
        const auto rest = play (h, later, totalSamples - switchAt);

        const auto largestStep = [] (const std::vector<float>& samples, int from, int to)
        {
            float largest = 0.0f;
            for (auto n = std::max (1, from); n < to; ++n)
                largest = std::max (largest, std::abs (samples[(size_t)n] - samples[(size_t)n - 1]));
            return largest;
        };
        for (size_t c = 0; c < 2; ++c)
        {
            out[c].insert (out[c].end(), rest[c].begin(), rest[c].end());
            const auto atSwitch = largestStep (out[c], switchAt - 1, switchAt + fadeFrames + 1);
            const auto around = std::max (largestStep (direct[c], switchAt - aroundFrames, switchAt + fadeFrames + aroundFrames),
                                          largestStep (wet[c], switchAt - aroundFrames, switchAt + fadeFrames + aroundFrames));
            std::printf ("rig switched %s at %.3f s, channel %d: largest step at the switch %.4f (a cut %.4f), of either sound around it %.4f\n",
                         rigOnFirst ? "off" : "on",
                         switchAt / rate,
                         (int)c,
                         (double)atSwitch,
                         (double)widestCut,
                         (double)around);
            EXPECT_LT (atSwitch, 1.1f * around) << "channel " << c;
        }
    }
}

TEST (RigInTheInstrument, DelayAndReverbTailsRingOutToSilence)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        ProcessorHarness h (rate, blockSize, channels);
        for (const char* id : { "rig", "delay_on", "reverb_on" })
            h.setRaw (id, 1.0f);
        h.setRaw ("delay_feedback", 0.6f);
        h.setRaw ("reverb_size", 0.8f);
        const auto noteEnd = 24000; // a damped note: the strings are silent soon after
        const auto out = play (h, { { on (26), 0 }, { off (26), 1 }, { on (52, 110), 10 }, { off (52), noteEnd } }, 48000 * 20);
        const auto& samples = out[0];

        // The host hears of the tail, and the loop runs through it.
        const auto tail = h.processor->getTailLengthSeconds();
        const auto ringsUntil = [&samples]
        {
            for (auto n = (int)samples.size() - 1; n >= 0; --n)
                if (std::bit_cast<std::uint32_t> (samples[(size_t)n]) != 0)
                    return n;
            return -1;
        }();
        EXPECT_GT (ringsUntil, noteEnd + 48000 * 3) << "the repeats and the room were cut short";
        EXPECT_LT (ringsUntil, noteEnd + (int)(tail * rate)) << "it went on past its tail";

        // Smoothly down: each half second quieter than the one before,
        // once the last repeat that stands out has come.
        const auto peak = (double)peakOf (samples);
        std::vector<double> levels;
        for (int start = noteEnd + 48000; start + 24000 <= (int)samples.size(); start += 24000)
        {
            double sum = 0.0;
            for (int n = start; n < start + 24000; ++n)
                sum += (double)samples[(size_t)n] * samples[(size_t)n];
            levels.push_back (std::sqrt (sum / 24000.0));
        }
        for (size_t i = 1; i < levels.size(); ++i)
            EXPECT_TRUE (levels[i - 1] < peak * 1.0e-5 || levels[i] < levels[i - 1] * 1.001) << "half second " << i;
        EXPECT_LT (decibels (levels.back() / peak), -100.0);
    }
}

// The host's play head gives the song's position and the delay's tempo: the
// processor asks it once a block, with the rig on as with it off.
TEST (RigInTheInstrument, AsksTheHostsPlayHeadOnceABlock)
{
    struct CountingPlayHead final : juce::AudioPlayHead
    {
        mutable int asked = 0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            ++asked;
            PositionInfo position;
            position.setBpm (90.0);
            position.setIsPlaying (true);
            position.setPpqPosition (asked * 0.05);
            return position;
        }
    };
    for (const auto rigOn : { 0.0f, 1.0f })
    {
        ProcessorHarness h (rate, blockSize);
        CountingPlayHead head;
        h.processor->setPlayHead (&head);
        h.setRaw ("rig", rigOn);
        h.setRaw ("delay_on", 1.0f);
        h.setRaw ("delay_sync", 1.0f);
        play (h, strummedPhrase(), blockSize * 10);
        EXPECT_EQ (head.asked, 10) << "rig " << rigOn;
        h.processor->setPlayHead (nullptr);
    }
}

TEST (RigInTheInstrument, TheUsersImpulseResponseIsCheckedKeptInTheStateAndMissedAloud)
{
    wavfixtures::TemporaryFolder folder;
    using namespace wavfixtures;
    const auto room = folder.child ("room.wav");
    ASSERT_TRUE (
        writeFile (room, riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 48000, 16 })), chunk ("data", samples16 ({ 12000, 9000, 3000, 2000, -800, 400 })) })));
    const auto notAudio = folder.child ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio at all"));

    ProcessorHarness h (rate, blockSize);
    h.setRaw ("cab", 2.0f);
    for (const auto& refused : { notAudio, folder.child ("missing.wav") })
    {
        const auto chosen = h.processor->chooseUserImpulseResponse (refused);
        EXPECT_TRUE (chosen.failed()) << refused.getFileName();
        EXPECT_FALSE (chosen.getErrorMessage().isEmpty());
        EXPECT_FLOAT_EQ (h.raw ("cab"), 2.0f) << "nothing changes";
        EXPECT_TRUE (h.processor->userImpulseResponsePath().isEmpty());
    }

    ASSERT_TRUE (h.processor->chooseUserImpulseResponse (room).wasOk());
    EXPECT_FLOAT_EQ (h.raw ("cab"), 5.0f);
    EXPECT_EQ (h.processor->userImpulseResponsePath(), room.getFullPathName());
    EXPECT_TRUE (h.processor->cabinetNote().isEmpty());
    juce::MemoryBlock state;
    h.processor->getStateInformation (state);

    // Restored elsewhere: the file is read again; once it is gone, the first
    // built-in cabinet plays and the processor says why.
    ProcessorHarness restored (rate, blockSize);
    restored.processor->setStateInformation (state.getData(), (int)state.getSize());
    restored.processor->followRigChoices();
    EXPECT_EQ (restored.processor->userImpulseResponsePath(), room.getFullPathName());
    EXPECT_TRUE (restored.processor->cabinetNote().isEmpty()) << restored.processor->cabinetNote();

    ASSERT_TRUE (room.deleteFile());
    ProcessorHarness missing (rate, blockSize);
    missing.processor->setStateInformation (state.getData(), (int)state.getSize());
    missing.processor->followRigChoices();
    EXPECT_FLOAT_EQ (missing.raw ("cab"), 5.0f) << "the choice is kept for when the file is back";
    EXPECT_TRUE (missing.processor->cabinetNote().contains ("room.wav")) << missing.processor->cabinetNote();
    EXPECT_TRUE (missing.processor->cabinetNote().contains ("Tweed 1x12 Open")) << missing.processor->cabinetNote();
    missing.setRaw ("rig", 1.0f);
    const auto out = play (missing, { { on (52, 110), 10 } }, 48000);
    EXPECT_GT (peakOf (out[0]), 0.01f) << "the fallback cabinet plays";
}
} // namespace dunmere
