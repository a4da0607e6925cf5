// Strum mode through the processor: held notes make the shape, the strum keys
// play it, and every string of a stroke starts at its own sample.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerMs = 48;
constexpr int strumDown = 16, strumUp = 17, mutedDown = 21, damp = 15;
const std::vector<int> openE { 40, 47, 52, 56, 59, 64 }; // one note on every string

juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

struct StrumHarness : ProcessorHarness
{
    explicit StrumHarness (float voicing = 0.0f) :
        ProcessorHarness (sampleRate, 512)
    {
        setRaw ("strum", 1.0f);
        setRaw ("voicing", voicing);
    }

    void hold (const std::vector<int>& notes, int blockLength = 64)
    {
        juce::MidiBuffer midi;
        for (auto note : notes)
            midi.addEvent (on (note), 0);
        render (midi, blockLength);
    }

    // Renders a stroke at sample position `at` of a block of `samples`, channel 0.
    std::vector<float> stroke (int key, int velocity, int at, int samples)
    {
        const auto& out = render (midiAt ({ { on (key, velocity), at } }), samples);
        return { out.getReadPointer (0), out.getReadPointer (0) + samples };
    }
};

double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int k = from; k < to; ++k)
        sum += (double)x[(size_t)k] * x[(size_t)k];
    return std::sqrt (sum / (double)(to - from));
}
} // namespace

TEST (StrumMode, HeldNotesAloneAreSilentAndAStrumKeyStartsTheChordAtItsSample)
{
    StrumHarness h;
    const auto& held = h.render (midiAt ({ { on (48), 0 }, { on (52), 3 }, { on (55), 9 } }), 512);
    EXPECT_EQ (held.getMagnitude (0, 512), 0.0f);
    for (const auto& voice : h.processor->strings().voices)
        EXPECT_FALSE (voice.note.active);

    const auto out = h.stroke (strumDown, 100, 200, 512);
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ (out[(size_t)k], 0.0f) << k;
    EXPECT_NE (out[200], 0.0f) << "the first string sounds at the key's sample";
}

// Each string's onset, measured in the output: the stroke is played twice,
// once with that string bent a semitone, and the outputs part at its onset.
TEST (StrumMode, StrokesSpreadTheirStringsOverTheStrumTimeInThePickDirection)
{
    const struct
    {
        int key, velocity;
        float strumMs;
        bool up;
    } cases[] { { strumDown, 64, 25.0f, false }, { strumUp, 120, 40.0f, true }, { mutedDown, 40, 80.0f, false } };

    for (const auto& c : cases)
    {
        const auto play = [&] (int bentString)
        {
            StrumHarness h;
            h.setRaw ("strum_time", c.strumMs);
            h.hold (openE);
            if (bentString >= 0)
                ProcessorTestAccess::strings (*h.processor).setStringBend (bentString, 1.0f);
            return h.stroke (c.key, c.velocity, 100, 120 * samplesPerMs);
        };

        const auto straight = play (-1);
        const auto total = c.strumMs * (1.0 - 0.5 * c.velocity / 127.0);
        for (int s = 0; s < stringCount; ++s)
        {
            const auto bent = play (s);
            auto onset = -1;
            for (size_t k = 0; k < bent.size() && onset < 0; ++k)
                if (std::bit_cast<uint32_t> (bent[k]) != std::bit_cast<uint32_t> (straight[k]))
                    onset = (int)k - 100;
            const auto order = c.up ? stringCount - 1 - s : s;
            EXPECT_NEAR ((double)onset / samplesPerMs, total * order / (stringCount - 1), 1.0) << "string " << s << " key " << c.key;
        }
    }
}

TEST (StrumMode, GuitarChordVoicingNamesTheChordAndPlaysItsShape)
{
    StrumHarness h (1.0f);
    h.hold ({ 47, 50, 54 }); // Bm
    EXPECT_STREQ (Chord::unpacked (h.processor->performance().chordShown()).name().data(), "Bm");
    h.stroke (strumDown, 127, 0, 40 * samplesPerMs);

    const int expected[] { -1, 47, 54, 59, 62, 66 }; // x24432
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& voice = h.processor->strings().voices[(size_t)s];
        EXPECT_EQ (voice.note.active ? voice.note.number : -1, expected[s]) << s;
    }

    // Released keys keep the chord; the next key pressed starts a new one.
    h.render (midiAt ({ { off (47), 0 }, { off (50), 0 }, { off (54), 0 } }), 64);
    EXPECT_STREQ (Chord::unpacked (h.processor->performance().chordShown()).name().data(), "Bm");
    h.hold ({ 43, 47, 50 });
    EXPECT_STREQ (Chord::unpacked (h.processor->performance().chordShown()).name().data(), "G");
}

TEST (StrumMode, GuitarChordsFollowTheTuningParameter)
{
    StrumHarness h (1.0f);
    h.setRaw ("tuning", (float)Tuning::dropD);
    h.hold ({ 50, 54, 57 }); // D
    h.stroke (strumDown, 100, 0, 40 * samplesPerMs);
    const int expected[] { 38, 45, 50, 57, 62, 66 }; // 000232: the low D rings open
    for (int s = 0; s < stringCount; ++s)
        EXPECT_EQ (h.processor->strings().voices[(size_t)s].note.number, expected[s]) << s;
}

TEST (StrumMode, DampStopsTheStringsAndMutedStrokesAreShort)
{
    StrumHarness ringing, damped;
    for (auto* h : { &ringing, &damped })
    {
        h->hold (openE);
        h->stroke (strumDown, 100, 0, 200 * samplesPerMs);
    }
    const auto loud = ringing.stroke (0, 1, 0, 300 * samplesPerMs); // note 0: nothing plays it
    const auto quiet = damped.stroke (damp, 100, 0, 300 * samplesPerMs);
    EXPECT_LT (rms (quiet, 150 * samplesPerMs, 300 * samplesPerMs), 0.01 * rms (loud, 150 * samplesPerMs, 300 * samplesPerMs));

    StrumHarness open, muted;
    open.hold (openE);
    muted.hold (openE);
    const auto openStroke = open.stroke (strumDown, 100, 0, 400 * samplesPerMs);
    const auto mutedStroke = muted.stroke (mutedDown, 100, 0, 400 * samplesPerMs);
    const auto tail = [] (const std::vector<float>& x) { return rms (x, 300 * samplesPerMs, 400 * samplesPerMs) / rms (x, 0, 50 * samplesPerMs); };
    EXPECT_LT (tail (mutedStroke), 0.3 * tail (openStroke));
}

TEST (StrumMode, SwitchingItOnReleasesStringsHeldByKeysAndOffPlaysKeysAgain)
{
    ProcessorHarness h (sampleRate, 512);
    h.render (midiAt ({ { on (52), 0 } }), 64);
    const auto s = h.processor->strings().latestVoice();
    ASSERT_GE (s, 0);
    ASSERT_TRUE (h.processor->strings().voices[(size_t)s].note.keyHeld);

    h.setRaw ("strum", 1.0f);
    h.render (64);
    EXPECT_FALSE (h.processor->strings().voices[(size_t)s].note.keyHeld);
    EXPECT_EQ (h.processor->strings().voices[(size_t)s].extraDamping, 57.56f) << "auto sustain off: the hand damps it";

    h.setRaw ("strum", 0.0f);
    h.render (midiAt ({ { on (strumDown), 0 }, { on (64), 0 } }), 64);
    EXPECT_EQ (h.processor->performance().chordShown(), Chord::packedNoChord);
    EXPECT_TRUE (h.processor->strings().voices[(size_t)h.processor->strings().latestVoice()].note.keyHeld) << "keys play strings again";
}

TEST (StrumMode, EveryInputModeStrumsTheChordHeldOnAnyChannels)
{
    for (float mode : { 0.0f, 1.0f, 2.0f }) // keyboard, string per channel, MPE
    {
        StrumHarness h;
        h.setRaw ("midi_mode", mode);
        h.render (midiAt ({ { juce::MidiMessage::noteOn (2, 48, (juce::uint8)90), 0 },
                            { juce::MidiMessage::noteOn (3, 52, (juce::uint8)90), 0 },
                            { juce::MidiMessage::noteOn (4, 55, (juce::uint8)90), 0 } }),
                  64);
        h.render (midiAt ({ { juce::MidiMessage::noteOn (1, strumDown, (juce::uint8)100), 0 } }), 40 * samplesPerMs);

        std::vector<int> sounding;
        for (const auto& voice : h.processor->strings().voices)
            if (voice.note.active)
                sounding.push_back (voice.note.number);
        std::sort (sounding.begin(), sounding.end());
        EXPECT_EQ (sounding, (std::vector<int> { 48, 52, 55 })) << "mode " << mode;
    }
}
} // namespace dunmere
