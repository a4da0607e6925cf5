/*
 * Plays MIDI into a whole processor through ProcessorHarness and reads back the live choices, the
 * voices and the rendered samples to check how playing events act. A test places messages at
 * sample positions, renders a block and then inspects the processor, so state carries from one
 * render to the next within a harness. Events that share a position are expected to act as one
 * group, with keyswitches ahead of notes. Small helpers find or count active voices and measure
 * energy. The last test drives PerformanceController directly, over sound sources it owns, to show
 * that it works without a processor.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace dunmere
{
// Walks the full MIDI note range, so it fails both for a missing keyswitch and for a note wrongly
// claimed as one: 17 and 20 must be false although their neighbours are true.
TEST (Keyswitches, ExactlyTheKeyswitchNotes)
{
    for (int note = 0; note < 128; ++note)
    {
        const bool expected = (note >= 12 && note <= 14) || note == 18 || note == 19 || (note >= 24 && note <= 32);
        EXPECT_EQ (DunmereAudioProcessor::isKeyswitch (note), expected) << note;
    }
}

TEST (Keyswitches, PickupAndArticulationNotesSetTheLiveChoices)
{
    // The rows run in order on one processor and state both choices after each note. From note 24
    // on, pickup 2 is still the one left by note 14, and note 30 expects articulation 5 because it
    // keeps what note 29 chose.
    const struct
    {
        int note, pickup, articulation;
    } cases[] {
        { 12, 0, 0 }, { 13, 1, 0 }, { 14, 2, 0 }, { 24, 2, 0 }, { 25, 2, 1 }, { 26, 2, 2 },
        { 27, 2, 3 }, { 28, 2, 4 }, { 29, 2, 5 }, { 30, 2, 5 }, { 31, 2, 7 }, { 32, 2, 8 },
    };

    ProcessorHarness h;
    for (const auto& c : cases)
    {
        h.render (midiAt ({ { juce::MidiMessage::noteOn (3, c.note, (juce::uint8)90), 5 } }), 32);
        EXPECT_EQ (h.processor->liveParameters().pickup(), c.pickup) << c.note;
        EXPECT_EQ (h.processor->liveParameters().articulation(), c.articulation) << c.note;
    }
}

// Acted on as key presses, these two messages would choose pickup 2 and articulation 2. The zero
// from the write-back shows that no choice is left waiting to reach the parameters either.
TEST (Keyswitches, NoteOffsAndVelocityZeroNoteOnsOfKeyswitchesDoNothing)
{
    ProcessorHarness h;
    h.render (midiAt ({ { juce::MidiMessage::noteOff (1, 14), 1 }, { juce::MidiMessage::noteOn (1, 26, (juce::uint8)0), 2 } }), 16);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 0);
    EXPECT_EQ (h.processor->liveParameters().articulation(), 0);
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 0);
}

TEST (PitchWheel, PositionMapsToBendTimesRange)
{
    // The wheel value is (value - 8192) / 8192. So 4096 gives -0.5 and 0 gives -1, while the top
    // value 16383 stops one step short of +1.
    const struct
    {
        int value;
        float wheel;
    } cases[] { { 8192, 0.0f }, { 0, -1.0f }, { 16383, 8191.0f / 8192.0f }, { 4096, -0.5f } };

    for (const auto& c : cases)
    {
        // A new processor for each row, so a wheel position from the row before cannot make a row
        // pass.
        ProcessorHarness h;
        h.render (midiAt ({ { juce::MidiMessage::pitchWheel (7, c.value), 3 } }), 16);
        EXPECT_FLOAT_EQ (h.processor->performance().pitchWheel(), c.wheel) << c.value;
        // Two semitones is the range when the parameter is untouched: wheel value 4096 gives -0.5
        // and so a bend of -1 semitone.
        EXPECT_FLOAT_EQ (h.processor->strings().sharedBend, 2.0f * c.wheel) << c.value;
    }
}

TEST (PitchWheel, BendRangeChangeIsFollowedAtTheNextBlockAndSurvivesPanic)
{
    ProcessorHarness h;
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (1, 0), 0 } }), 16);
    EXPECT_FLOAT_EQ (h.processor->strings().sharedBend, -2.0f);

    // The raw value is a choice index, not semitones: index 5 stands for a range of 12, as the
    // next check shows.
    h.setRaw ("pitch_bend_range", 5);
    // No wheel event is in this block, so the new bend can only come from the stored position -1
    // times the new range.
    h.render (16);
    EXPECT_FLOAT_EQ (h.processor->strings().sharedBend, -12.0f);

    // Controller 123 ends notes but must not recentre the wheel, whose position still belongs to
    // the player's hand. It arrives on channel 9, the wheel on channel 1.
    h.render (midiAt ({ { juce::MidiMessage::controllerEvent (9, 123, 0), 0 } }), 16);
    EXPECT_FLOAT_EQ (h.processor->performance().pitchWheel(), -1.0f);
    EXPECT_FLOAT_EQ (h.processor->strings().sharedBend, -12.0f);
}

TEST (Panic, ControllersLeaveLiveChoicesAndParametersAlone)
{
    ProcessorHarness h;
    // Keyswitch 13 chooses pickup 1, then controllers 120 and 64 follow within the same block on
    // other channels. The choice must outlast both.
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 13, (juce::uint8)100), 0 },
                        { juce::MidiMessage::controllerEvent (16, 120, 0), 1 },
                        { juce::MidiMessage::controllerEvent (2, 64, 127), 2 } }),
              16);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 1);
}

namespace
{
// JUCE overloads noteOn for float and uint8 velocities, so a plain int would be ambiguous without
// the cast. Velocity 0 builds the form of note-on that counts as a release.
juce::MidiMessage on (int note, int velocity = 100, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity); }
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

// Returns a pointer into the processor's own voices, so what it points to changes with the next
// render. Released notes are found too while they are still active. Callers must allow for null
// when no voice plays the note.
const StringVoice* voicePlaying (const DunmereAudioProcessor& p, int note)
{
    for (const auto& voice : p.strings().voices)
        if (voice.note.active && voice.note.number == note)
            return &voice;
    return nullptr;
}

// Counts notes that still ring after their key went up as well as held ones, since it looks at the
// active flag and not at keyHeld.
int activeVoices (const DunmereAudioProcessor& p)
{
    int count = 0;
    for (const auto& voice : p.strings().voices)
        count += voice.note.active ? 1 : 0;
    return count;
}

// Sum of squares over the left channel. The range from start to start + length must lie inside the
// buffer.
double energy (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0;
    for (int i = start; i < start + length; ++i)
        sum += (double)buffer.getSample (0, i) * buffer.getSample (0, i);
    return sum;
}
} // namespace

TEST (NoteTiming, ANoteStartsSoundingExactlyAtItsSamplePosition)
{
    // The first sample of the block, one inside it and the very last one.
    for (int position : { 0, 100, 511 })
    {
        ProcessorHarness h (48000.0, 512);
        const auto& out = h.render (midiAt ({ { on (52), position } }), 512);
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < position; ++i)
                ASSERT_EQ (out.getSample (c, i), 0.0f) << "position " << position << " sample " << i;
            bool sounds = false;
            // The first samples of a pluck may be zero, so up to eight are looked at. At position
            // 511 the limit leaves a single sample, which must already sound.
            for (int i = position; i < std::min (512, position + 8); ++i)
                sounds = sounds || std::abs (out.getSample (c, i)) > 0.0f;
            EXPECT_TRUE (sounds) << "position " << position;
        }
        EXPECT_EQ (out.getSample (0, 511), out.getSample (1, 511)) << "strings are the same on both channels";
    }
}

TEST (EventGroups, AKeyswitchActsBeforeANoteAtTheSamePositionInEitherOrder)
{
    for (bool keyswitchFirst : { true, false })
    {
        ProcessorHarness h;
        // A MidiBuffer keeps events of equal position in the order they were added, so the two
        // buffers really do present both orders.
        const auto midi = keyswitchFirst ? midiAt ({ { on (25), 50 }, { on (52), 50 } }) : midiAt ({ { on (52), 50 }, { on (25), 50 } });
        h.render (midi, 128);
        const auto* voice = voicePlaying (*h.processor, 52);
        ASSERT_NE (voice, nullptr) << keyswitchFirst;
        EXPECT_EQ (voice->note.articulation, 1) << keyswitchFirst;
    }
}

TEST (EventGroups, AKeyswitchAtALaterPositionDoesNotChangeAnEarlierNote)
{
    ProcessorHarness h;
    // One sample apart is enough to make two groups: the note at 10 has started with articulation
    // 0 before the keyswitch at 11 acts.
    h.render (midiAt ({ { on (52), 10 }, { on (25), 11 } }), 64);
    ASSERT_NE (voicePlaying (*h.processor, 52), nullptr);
    EXPECT_EQ (voicePlaying (*h.processor, 52)->note.articulation, 0);
}

TEST (EventGroups, LegatoChordsStartAsSustainAndASingleLaterNoteGlides)
{
    ProcessorHarness h;
    h.setRaw ("articulation", 8);
    // Both notes arrive in one group, so neither finds an earlier held note to glide from, and
    // each must fall back to articulation 0.
    h.render (midiAt ({ { on (52), 0 }, { on (59), 0 } }), 128);
    ASSERT_EQ (activeVoices (*h.processor), 2);
    EXPECT_EQ (voicePlaying (*h.processor, 52)->note.articulation, 0);
    EXPECT_EQ (voicePlaying (*h.processor, 59)->note.articulation, 0);

    // Note 54 comes alone while two strings are held. It takes one of them over, which is why the
    // count stays at 2 and does not rise to 3.
    h.render (midiAt ({ { on (54), 10 } }), 128);
    EXPECT_EQ (activeVoices (*h.processor), 2) << "the new note glides on a held string";
    ASSERT_NE (voicePlaying (*h.processor, 54), nullptr);
    EXPECT_TRUE (voicePlaying (*h.processor, 54)->glide.running);
}

TEST (SlideDownKeyswitch, SlidesTheSoundingStringDownAndEndsItWithoutChangingTheArticulation)
{
    ProcessorHarness h;
    h.render (midiAt ({ { on (29), 0 } }), 16); // Slide Up chosen
    h.render (midiAt ({ { on (60), 0 } }), 4800);
    ASSERT_EQ (activeVoices (*h.processor), 1);

    h.render (midiAt ({ { on (30, 127), 0 } }), 480);
    EXPECT_EQ (h.processor->liveParameters().articulation(), 5);
    // At most 200 blocks of 480 samples are rendered, 96000 in all or two seconds at 48 kHz. The
    // bound also keeps a slide that never ends from hanging the test.
    int blocks = 0;
    while (activeVoices (*h.processor) > 0 && blocks++ < 200)
        h.render (480);
    EXPECT_EQ (activeVoices (*h.processor), 0) << "the slide ends the note within two seconds";
}

TEST (SlideDownKeyswitch, DoesNothingWhenNothingSounds)
{
    ProcessorHarness h;
    const auto& out = h.render (midiAt ({ { on (30, 127), 0 } }), 512);
    EXPECT_EQ (activeVoices (*h.processor), 0);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
}

TEST (NoteOff, VelocityZeroNoteOnReleasesTheKey)
{
    ProcessorHarness h;
    h.render (midiAt ({ { on (52), 0 } }), 64);
    ASSERT_TRUE (voicePlaying (*h.processor, 52)->note.keyHeld);
    // The release clears keyHeld at once, but the voice is still active 64 samples later because
    // the string has to die away.
    h.render (midiAt ({ { on (52, 0), 0 } }), 64);
    ASSERT_NE (voicePlaying (*h.processor, 52), nullptr);
    EXPECT_FALSE (voicePlaying (*h.processor, 52)->note.keyHeld);
}

TEST (NoteOff, SustainPedalChangesNothingAndReleasedNotesAreDamped)
{
    auto renderWithPedal = [] (bool pedal)
    {
        ProcessorHarness h;
        juce::MidiBuffer midi;
        midi.addEvent (on (52), 0);
        if (pedal)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
        midi.addEvent (off (52), 2400);
        std::vector<float> samples;
        const auto& out = h.render (midi, 24000);
        // The samples are copied into a vector so that they outlive the harness, which ends with
        // the lambda.
        samples.assign (out.getReadPointer (0), out.getReadPointer (0) + 24000);
        return samples;
    };
    // Compared sample by sample for exact equality, which also requires that two runs with the
    // same input render identically.
    EXPECT_EQ (renderWithPedal (true), renderWithPedal (false));

    ProcessorHarness held, released;
    held.render (midiAt ({ { on (52), 0 } }), 2400);
    released.render (midiAt ({ { on (52), 0 }, { off (52), 2399 } }), 2400);
    // Only the second half of the following 24000 samples is measured, leaving the damping 12000
    // samples to work. A factor of 0.01 in energy means at least 20 dB quieter.
    const auto heldEnergy = energy (held.render (24000), 12000, 12000);
    const auto releasedEnergy = energy (released.render (24000), 12000, 12000);
    EXPECT_LT (releasedEnergy, heldEnergy * 0.01) << "hand damping after the key is released";
}

TEST (NoteOff, SwitchingAutoSustainOffDampsRingingReleasedNotesButNotHeldOnes)
{
    auto tailEnergy = [] (bool switchOff, bool keyStillDown)
    {
        ProcessorHarness h;
        h.setRaw ("auto_sustain", 1);
        h.setRaw ("bridge_tone", 9.0f); // keeps the sample library out of play
        h.render (midiAt ({ { on (52), 0 } }), 2400);
        // A run with the key still down skips this block and so is shorter. That is why the checks
        // below only compare runs with the same keyStillDown.
        if (!keyStillDown)
            h.render (midiAt ({ { off (52), 0 } }), 2400);
        if (switchOff)
            h.setRaw ("auto_sustain", 0);
        // Gives the changed setting, and the damping it starts, time to act before the measured
        // stretch.
        h.render (2400);
        return energy (h.render (24000), 12000, 12000);
    };

    EXPECT_LT (tailEnergy (true, false), tailEnergy (false, false) * 0.01);
    EXPECT_EQ (tailEnergy (true, true), tailEnergy (false, true));
}

TEST (PitchWheel, BendsTheSoundingStringsAtTheWheelEventsPosition)
{
    ProcessorHarness h;
    h.render (midiAt ({ { on (52), 0 } }), 64);
    // A block of 30 samples ends at sample 29, so the event at 30 lies just outside it and must
    // not bend the string. Sent again at 0, it acts even in a one-sample block.
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (4, 0), 30 } }), 30);
    EXPECT_FLOAT_EQ (voicePlaying (*h.processor, 52)->bendSemitones, 0.0f);
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (4, 0), 0 } }), 1);
    EXPECT_FLOAT_EQ (voicePlaying (*h.processor, 52)->bendSemitones, -2.0f);
}

TEST (Panic, AllNotesOffOnAnyChannelSilencesEverythingAtItsPosition)
{
    for (int controller : { 120, 123 })
    {
        ProcessorHarness h;
        h.render (midiAt ({ { on (40), 0 }, { on (52), 0 }, { on (64), 0 }, { juce::MidiMessage::pitchWheel (1, 0), 0 } }), 256);
        ASSERT_EQ (activeVoices (*h.processor), 3);
        h.render (midiAt ({ { juce::MidiMessage::controllerEvent (16, controller, 0), 100 } }), 256);
        EXPECT_EQ (activeVoices (*h.processor), 0) << controller;

        // The note is new, so its bend of -2 can only come from the wheel position kept through
        // the panic.
        h.render (midiAt ({ { on (52), 0 } }), 64);
        EXPECT_FLOAT_EQ (voicePlaying (*h.processor, 52)->bendSemitones, -2.0f) << "the held wheel stays applied";
    }
}

TEST (PlayingNotes, NotesNoStringReachesAreSilent)
{
    // Notes below and above the strings' reach. None of them is a keyswitch, so they must simply
    // do nothing.
    for (int note : { 0, 15, 20, 23, 87, 127 })
    {
        ProcessorHarness h;
        const auto& out = h.render (midiAt ({ { on (note), 0 } }), 1024);
        EXPECT_EQ (activeVoices (*h.processor), 0) << note;
        EXPECT_EQ (out.getMagnitude (0, 1024), 0.0f) << note;
    }
}

namespace
{
// The controller over sound sources and parameter values of its own, with no
// processor or parameter tree around it.
struct StandaloneController
{
    // Every sound source and the controller must know the sample rate before the first event; here
    // no processor does this for them.
    StandaloneController()
    {
        strings.prepare (48000.0);
        sampleVoices.prepare (48000.0);
        pickScrapes.prepare (48000.0);
        controller.prepare (48000.0);
    }

    // Puts all messages at sample 0 so that they form one group. The group is a pair of iterators
    // into the local buffer, so it must not be used after this call returns.
    void play (std::initializer_list<juce::MidiMessage> group)
    {
        juce::MidiBuffer events;
        for (const auto& m : group)
            events.addEvent (m, 0);
        controller.handleEventGroup (EventGroup (events.cbegin(), events.cend()));
    }

    // Every parameter but the bend range reads as its default.
    static LiveParameters::Sources sourcesWith (const std::atomic<float>* bendRange)
    {
        LiveParameters::Sources sources;
        // The sources follow the rows of the parameter table, so a null entry is pushed for each
        // other row to keep the bend range at its own place.
        for (const auto& row : parameterTable())
            sources.push_back (std::string_view (row.id) == ParameterIds::pitchBendRange ? bendRange : nullptr);
        return sources;
    }

    // The order of the members matters: parameters holds a pointer to this value and controller
    // takes the four objects above it, so each must be built before what uses it. Index 1 gives
    // the range of two semitones.
    std::atomic<float> bendRangeIndex { 1.0f };
    StringBank strings;
    SampleVoiceBank sampleVoices;
    PickScrapePlayer pickScrapes;
    LiveParameters parameters { sourcesWith (&bendRangeIndex) };
    PerformanceController controller { strings, sampleVoices, pickScrapes, parameters };
};
} // namespace

TEST (ControllerWithoutProcessor, PlaysKeyswitchesNotesAndTheWheelOnTheSourcesItIsGiven)
{
    StandaloneController c;
    // The note is listed before its keyswitch, yet must start palm muted: the ordering inside a
    // group is the controller's own work.
    c.play ({ on (52), on (25) });
    const auto played =
        std::find_if (c.strings.voices.begin(), c.strings.voices.end(), [] (const StringVoice& v) { return v.note.active && v.note.number == 52; });
    ASSERT_NE (played, c.strings.voices.end());
    EXPECT_EQ (played->note.articulation, Articulation::palmMute);
    EXPECT_EQ (c.parameters.articulation(), Articulation::palmMute);
    std::vector<std::pair<std::string, int>> written;
    c.parameters.writeBackKeyswitchChoices ([&] (const char* id, int index) { written.emplace_back (id, index); });
    // Exactly one entry: the articulation was played and is written back, the pickup was not and
    // stays out.
    EXPECT_EQ (written, (std::vector<std::pair<std::string, int>> { { "articulation", Articulation::palmMute } }));

    c.play ({ juce::MidiMessage::pitchWheel (1, 0) });
    EXPECT_FLOAT_EQ (c.strings.sharedBend, -2.0f);

    // A new range retunes the held wheel at the next block.
    c.bendRangeIndex = 5.0f;
    // These two calls do the work of a block start. The parameters take in the new index first,
    // then the controller works out the bend from it: -1 times 12.
    c.parameters.readBlock();
    c.controller.beginBlock();
    EXPECT_FLOAT_EQ (c.strings.sharedBend, -12.0f);
    EXPECT_FLOAT_EQ (c.controller.pitchWheel(), -1.0f);

    c.play ({ juce::MidiMessage::controllerEvent (1, 123, 0) });
    EXPECT_TRUE (std::none_of (c.strings.voices.begin(), c.strings.voices.end(), [] (const StringVoice& v) { return v.note.active; }));
}
} // namespace dunmere
