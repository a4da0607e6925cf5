/*
 * Plays MIDI into a complete processor and checks where each note lands, how far its string is
 * bent and when it is released, under keyboard, string-per-channel and MPE input, with tunings, a
 * capo and chord placement. Most tests build a fresh harness, set raw parameters, render a block
 * with MIDI in it and then read the voices and the placement log. Several go on rendering and
 * measure the pitch in the output, so that the voice's numbers and the sound are checked
 * separately. A change of input mode or placement is followed by a short empty block before the
 * notes are sent.
 */
#include "engine/EngineTestSupport.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double rate = 48000.0;

// The cast picks JUCE's 0 to 127 velocity overload; a plain int would be ambiguous between that
// one and the float one.
juce::MidiMessage on (int channel, int note, int velocity = 100) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity); }

// RPN 0 (pitch-bend sensitivity) on a channel: whole semitones, no cents.
std::vector<juce::MidiMessage> bendRangeMessage (int channel, int semitones)
{
    // Controllers 101 and 100 select the parameter and 6 then sets its value, so 6 must come last:
    // sent earlier, it would go to whatever was selected before.
    return { juce::MidiMessage::controllerEvent (channel, 101, 0),
             juce::MidiMessage::controllerEvent (channel, 100, 0),
             juce::MidiMessage::controllerEvent (channel, 6, semitones) };
}

// RPN 6 (MPE configuration) on a zone's master channel.
std::vector<juce::MidiMessage> zoneMessage (int masterChannel, int memberChannels)
{
    // The value counts member channels next to the master: 3 on master channel 1 makes channels 2
    // to 4 the members.
    return { juce::MidiMessage::controllerEvent (masterChannel, 101, 0),
             juce::MidiMessage::controllerEvent (masterChannel, 100, 6),
             juce::MidiMessage::controllerEvent (masterChannel, 6, memberChannels) };
}

juce::MidiBuffer sequence (const std::vector<juce::MidiMessage>& messages)
{
    // Every message gets sample position 0. A MidiBuffer keeps events of equal time in the order
    // they were added, which the controller sequences rely on.
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

// The processor's mono output over a number of blocks, MIDI in the first.
std::vector<float> renderMono (ProcessorHarness& h, juce::MidiBuffer first, int blocks)
{
    // Continues from the harness's present state, so notes started by earlier renders are still
    // heard. Forty blocks of 512 samples give 20480 samples, about 0.43 seconds at 48 kHz.
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        const auto& buffer = b == 0 ? h.render (first, 512) : h.render (512);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

// Strings count from 0, the low E, to 5, the high E. In string-per-channel mode channel c
// therefore means string 6 - c: channel 6 is string 0 and channel 1 is string 5. The index is not
// checked, so a search that may give -1 has to be asserted first.
const StringVoice& voiceOn (ProcessorHarness& h, int stringIndex) { return h.processor->strings().voices[(size_t)stringIndex]; }

void setMode (ProcessorHarness& h, MidiInputMode::Index mode)
{
    // The mode is an ordinary parameter, so a short empty block is rendered for the processor to
    // take it up before a test sends its notes.
    h.setRaw (ParameterIds::midiMode, (float)mode);
    h.render (16);
}
} // namespace

TEST (StringPerChannel, NotesPlayOnTheirChannelsStringAndEachChannelBendsOnlyItsString)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::stringPerChannel);

    // Note 57 would go to the D string and note 64 to the B string; on
    // channels 5 (A string) and 1 (high E) they play there.
    h.render (midiAt ({ { on (5, 57), 0 }, { on (1, 64), 0 }, { on (9, 53), 0 } }), 512);
    // Channel 5 is string 6 - 5 = 1 and channel 1 is string 5; both notes are in reach there, 57
    // at fret 12 of the A string and 64 as the open high E.
    EXPECT_EQ (voiceOn (h, 1).note.number, 57);
    EXPECT_EQ (voiceOn (h, 5).note.number, 64);
    EXPECT_EQ (voiceOn (h, 2).note.number, 53); // channel 9 plays as a keyboard would

    // Channel 1's wheel fully up with the default range of 2: only the high E moves.
    auto& log = h.processor->placements();
    // Taken before the wheel moves, so that a bend which ended and restarted the note would show
    // as a higher count.
    const auto openBefore = log.finishedCount();
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (1, 16383), 0 } }), 512);
    // The wheel's centre is 8192 and its top 16383, so fully up is 8191 of 8192 steps: 2 semitones
    // become 1.99976. Fully down is a whole 8192 steps and gives the range exactly.
    EXPECT_NEAR (voiceOn (h, 5).bendSemitones, 2.0f * 8191.0f / 8192.0f, 1e-5f);
    EXPECT_EQ (voiceOn (h, 1).bendSemitones, 0.0f);
    EXPECT_EQ (voiceOn (h, 2).bendSemitones, 0.0f);
    EXPECT_EQ (log.finishedCount(), openBefore); // a bend starts or ends no note

    const auto signal = renderMono (h, {}, 40);
    // The expected pitch carries the same 8191/8192 factor, 65.99976 rather than 66.
    const auto bentHz = pitchToFrequency (64.0 + 2.0 * 8191.0 / 8192.0);
    EXPECT_NEAR (centsBetween (estimatePeakFrequency (signal, bentHz, rate), bentHz), 0.0, 3.0);
    // A peak at the bent pitch alone would not show that the old one is gone; at most a twentieth
    // of its strength may remain at note 64.
    EXPECT_LT (componentMagnitude (signal, pitchToFrequency (64.0), rate), 0.05 * componentMagnitude (signal, bentHz, rate));
    const auto unbentHz = pitchToFrequency (57.0);
    EXPECT_NEAR (centsBetween (estimatePeakFrequency (signal, unbentHz, rate, 30.0), unbentHz), 0.0, 2.0);
}

TEST (StringPerChannel, BendRangeMessageSetsTheRangeOfItsChannelOnly)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::stringPerChannel);
    // One buffer holds the range message first and both wheels after it, so channel 3's wheel is
    // already scaled by 12 when it arrives.
    auto messages = bendRangeMessage (3, 12);
    messages.push_back (juce::MidiMessage::pitchWheel (3, 0));
    messages.push_back (juce::MidiMessage::pitchWheel (4, 0));
    h.render (sequence (messages), 64);
    EXPECT_FLOAT_EQ (voiceOn (h, 3).bendSemitones, -12.0f); // channel 3 is the G string
    EXPECT_FLOAT_EQ (voiceOn (h, 2).bendSemitones, -2.0f);  // channel 4 keeps the Pitch Bend Range

    // The keyboard wheel of the other channels adds to every string.
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (10, 16383), 0 } }), 64);
    // Both bends add up on the G string: -12 + 1.99976 = -10.00024. The low string, whose own
    // wheel was not moved, shows the keyboard's part alone.
    EXPECT_NEAR (voiceOn (h, 3).bendSemitones, -12.0f + 2.0f * 8191.0f / 8192.0f, 1e-5f);
    EXPECT_NEAR (voiceOn (h, 0).bendSemitones, 2.0f * 8191.0f / 8192.0f, 1e-5f);
}

// Note 80 would need fret 40 on the low string, open at 40. The bank finds it at fret 16 of the
// high E (64 + 16), and the low string's voice keeps -1, its number before any note.
TEST (StringPerChannel, NoteTheStringCannotReachFallsBackToTheBank)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::stringPerChannel);
    h.render (midiAt ({ { on (6, 80), 0 } }), 64); // beyond the low string's top fret
    EXPECT_EQ (voiceOn (h, 0).note.number, -1);
    EXPECT_EQ (voiceOn (h, 5).note.number, 80);
    // Only one note has been played in this harness, so it is the log's first entry.
    EXPECT_EQ (h.processor->placements().openNotes()[0].how, NoteStart::fallback);
}

TEST (Mpe, PerNoteBendAndPressureActOnTheStringPlayingTheNote)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::mpe);

    // Per-note bends arrive before their notes, as MPE senders send them.
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (2, 8192 + 4096), 0 }, { on (2, 57), 1 }, { on (3, 64), 1 } }), 512);
    // In MPE a channel stands for a note, not a string, so the strings have to be looked up by
    // note number.
    int s57 = -1, s64 = -1;
    for (int s = 0; s < stringCount; ++s)
    {
        if (voiceOn (h, s).note.number == 57)
            s57 = s;
        if (voiceOn (h, s).note.number == 64)
            s64 = s;
    }
    // Stops here if a note was not placed, since -1 would index outside the voices below.
    ASSERT_GE (s57, 0);
    ASSERT_GE (s64, 0);
    // The wheel stands 4096 steps above centre, half of the 8192, and 48 * 0.5 = 24.
    EXPECT_FLOAT_EQ (voiceOn (h, s57).bendSemitones, 24.0f); // half of the default 48
    EXPECT_EQ (voiceOn (h, s64).bendSemitones, 0.0f);

    // Pressure on channel 3 rocks only its note's string; the master channel bends both.
    h.render (midiAt ({ { juce::MidiMessage::channelPressureChange (3, 127), 0 }, { juce::MidiMessage::pitchWheel (1, 0), 0 } }), 64);
    EXPECT_FLOAT_EQ (voiceOn (h, s64).fingerVibratoDepth, 0.3f);
    EXPECT_EQ (voiceOn (h, s57).fingerVibratoDepth, 0.0f);
    // The master channel's wheel fully down takes its default 2 semitones from both notes, on top
    // of their own bends: 24 - 2 = 22 and 0 - 2 = -2.
    EXPECT_FLOAT_EQ (voiceOn (h, s57).bendSemitones, 22.0f);
    EXPECT_FLOAT_EQ (voiceOn (h, s64).bendSemitones, -2.0f);

    // Measured: the pressed string's pitch swings about +/- 0.3 semitone.
    std::vector<float> pitches;
    // The pressure is not sent again; it holds until changed. The pitch is read once per block,
    // about every 10.7 ms, so the extremes can be slightly missed, which the tolerance of 0.1
    // around 2 * 0.3 = 0.6 allows for.
    for (int b = 0; b < 40; ++b)
    {
        h.render (512);
        pitches.push_back (voiceOn (h, s64).currentPitch());
    }
    const auto [lowest, highest] = std::minmax_element (pitches.begin(), pitches.end());
    EXPECT_NEAR (*highest - *lowest, 0.6f, 0.1f);
}

TEST (Mpe, ZoneAndRangeMessagesReconfigureTheZone)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::mpe);
    // The zone comes first because an MPE configuration message puts the bend ranges back to their
    // defaults; a range sent before it would be lost.
    auto messages = zoneMessage (1, 3);
    for (const auto& m : bendRangeMessage (2, 12))
        messages.push_back (m);
    h.render (sequence (messages), 16);
    const auto zone = h.processor->performance().expression().zoneLayout().getLowerZone();
    EXPECT_EQ (zone.numMemberChannels, 3);
    // The range was sent on member channel 2 alone, yet it is held by the zone.
    EXPECT_EQ (zone.perNotePitchbendRange, 12);
    EXPECT_TRUE (h.processor->performance().expression().playsPerNote (4));
    EXPECT_FALSE (h.processor->performance().expression().playsPerNote (5)); // outside the zone: a keyboard channel

    // The wheel arrives one sample before the note, so the note has to pick up a bend already
    // standing on its channel: fully down at the new range is -12, where the default would give
    // -48.
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (2, 0), 0 }, { on (2, 50), 1 } }), 64);
    int s50 = -1;
    for (int s = 0; s < stringCount; ++s)
        if (voiceOn (h, s).note.number == 50)
            s50 = s;
    ASSERT_GE (s50, 0);
    EXPECT_FLOAT_EQ (voiceOn (h, s50).bendSemitones, -12.0f);
}

TEST (TuningAndCapo, ParametersRetuneTheStringsAsAGuitaristExpects)
{
    struct Case
    {
        Tuning::Index tuning;
        int capo;
        int note;
        int string;
    };
    // Each note is the lowest string left open: drop D and open D lower it from 40 to 38, and a
    // capo at 5 raises it from 40 to 45. With that capo the A string begins at 50, so 45 can only
    // be the low string.
    const Case cases[] { { Tuning::dropD, 0, 38, 0 }, { Tuning::standard, 5, 45, 0 }, { Tuning::openD, 0, 38, 0 } };
    for (const auto& c : cases)
    {
        ProcessorHarness h (rate);
        h.setRaw (ParameterIds::tuning, (float)c.tuning);
        h.setRaw (ParameterIds::capo, (float)c.capo);
        h.render (midiAt ({ { on (1, c.note), 0 } }), 512);
        const auto& v = voiceOn (h, c.string);
        EXPECT_EQ (v.note.number, c.note) << describe (c.tuning).name;
        EXPECT_EQ (v.note.fret, 0) << describe (c.tuning).name; // the open string, counted from the capo

        // The fret only shows which position was chosen; measuring the pitch shows that the string
        // is really tuned there.
        const auto signal = renderMono (h, {}, 30);
        const auto expected = pitchToFrequency (c.note);
        EXPECT_NEAR (centsBetween (estimatePeakFrequency (signal, expected, rate), expected), 0.0, 2.0) << describe (c.tuning).name;
    }
}

TEST (InputModes, StateWithoutTheNewParametersRestoresTheRestAndLeavesThemAtTheirDefaults)
{
    // The stored values differ from the defaults (pickup 2 against 0, bend range 3 against 2), so
    // reading them back proves that they were restored and not just left alone.
    const char* oldState = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DunmereState><PARAM id=\"pickup\" value=\"2.0\"/>"
                           "<PARAM id=\"articulation\" value=\"1.0\"/><PARAM id=\"pitch_bend_range\" value=\"3.0\"/></DunmereState>";
    juce::MemoryBlock blob;
    // Wraps the XML in the binary form JUCE plug-ins store their state in. The parse result is
    // dereferenced at once, so the text above must stay well-formed.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (oldState)), blob);

    ProcessorHarness h (rate);
    h.processor->setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_EQ (h.raw (ParameterIds::pickup), 2.0f);
    EXPECT_EQ (h.raw (ParameterIds::pitchBendRange), 3.0f);
    EXPECT_EQ (h.raw (ParameterIds::midiMode), 0.0f);
    EXPECT_EQ (h.raw (ParameterIds::tuning), 0.0f);
    EXPECT_EQ (h.raw (ParameterIds::capo), 0.0f);
}

TEST (StringPerChannel, UnisonOnTwoStringsIsReleasedStringByString)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::stringPerChannel);
    // Note 64 open on the high E (channel 1) and at the B string's fifth fret (channel 2).
    h.render (midiAt ({ { on (1, 64), 0 }, { on (2, 64), 0 } }), 64);
    // Two strings now hold the same note number, so the number alone cannot tell which one a
    // note-off means; its channel has to.
    ASSERT_TRUE (voiceOn (h, 5).note.keyHeld);
    ASSERT_TRUE (voiceOn (h, 4).note.keyHeld);

    h.render (midiAt ({ { juce::MidiMessage::noteOff (2, 64), 0 } }), 64);
    EXPECT_TRUE (voiceOn (h, 5).note.keyHeld);
    EXPECT_FALSE (voiceOn (h, 4).note.keyHeld);

    // A note its string could not play was placed by the bank; its note-off finds it there.
    h.render (midiAt ({ { on (6, 80), 0 } }), 64);
    // The high E still holds note 64, so the string chosen for 80 is searched for, not assumed.
    int s80 = -1;
    for (int s = 0; s < stringCount; ++s)
        if (voiceOn (h, s).note.number == 80)
            s80 = s;
    ASSERT_GE (s80, 0);
    // Channel 6 stands for the low string, but the release has to reach the string that plays the
    // note.
    h.render (midiAt ({ { juce::MidiMessage::noteOff (6, 80), 0 } }), 64);
    EXPECT_FALSE (voiceOn (h, s80).note.keyHeld);
}
} // namespace dunmere

namespace dunmere
{
namespace
{
// Gives the lowest string that plays the note, or -1 for none. The number alone is not enough: the
// voice must be active as well, so an ended note does not count.
int stringPlaying (ProcessorHarness& h, int note)
{
    for (int s = 0; s < stringCount; ++s)
        if (voiceOn (h, s).note.active && voiceOn (h, s).note.number == note)
            return s;
    return -1;
}

// Slots that are not open are skipped, and nullptr means no open note has this number. The result
// points into the processor's log and is no copy, so it is read before the next block is rendered.
const PlacedNote* openPlacement (ProcessorHarness& h, int note)
{
    const auto& log = h.processor->placements();
    for (int k = 0; k < NotePlacementLog::openCapacity; ++k)
        if (log.isOpen (k) && log.openNotes()[k].note == note)
            return &log.openNotes()[k];
    return nullptr;
}
} // namespace

TEST (StringPerChannel, NoteBelowItsStringsOpenNoteIsPlacedAsFromAKeyboard)
{
    // Note 45 on the high E's channel, 33 too, 52 on the B string's: none is let down.
    const struct
    {
        // A fret is the note minus the string's open note: 45 - 40 = 5 and 52 - 50 = 2. Note 33
        // lies below all six open strings and counts as 33 - 40 = -7 on the low one.
        int channel, note, expectedString, expectedFret;
    } cases[] { { 1, 45, 0, 5 }, { 1, 33, 0, -7 }, { 2, 52, 2, 2 } };
    for (const auto& c : cases)
    {
        ProcessorHarness h (rate);
        setMode (h, MidiInputMode::stringPerChannel);
        h.render (midiAt ({ { on (c.channel, c.note), 0 } }), 64);
        EXPECT_EQ (stringPlaying (h, c.note), c.expectedString) << c.note;
        EXPECT_EQ (voiceOn (h, c.expectedString).note.fret, c.expectedFret) << c.note;
        // The log tells how the note was placed, which the voice's string and fret do not: a
        // fallback, not the channel's own string.
        const auto* placed = openPlacement (h, c.note);
        ASSERT_NE (placed, nullptr);
        EXPECT_EQ (placed->how, NoteStart::fallback) << c.note;

        // Its channel's note-off still finds it.
        h.render (midiAt ({ { juce::MidiMessage::noteOff (c.channel, c.note), 0 } }), 64);
        EXPECT_FALSE (voiceOn (h, c.expectedString).note.keyHeld) << c.note;
    }
}

TEST (StringPerChannel, BendRangeMessagesSetTheRangeExactlyAndIgnoreOtherParameters)
{
    // Sends on channel 4, like the other messages here, so that the selection and its value belong
    // together.
    auto controller = [] (int number, int value) { return juce::MidiMessage::controllerEvent (4, number, value); };
    const struct
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        // The bend with the wheel at 0, which is the range negated: 0 semitones and 50 cents give
        // -0.5, and 120 is held to 96 and gives -96. Where the message must be ignored, the
        // default of 2 remains and gives -2.
        float fullDownBend;
    } cases[] {
        { "RPN 0 of 0 semitones: no bend", bendRangeMessage (4, 0), 0.0f },
        { "RPN 0 of 0 after RPN 12", { controller (101, 0), controller (100, 12), controller (6, 5), controller (100, 0), controller (6, 0) }, 0.0f },
        { "RPN 12 alone leaves the Pitch Bend Range", { controller (101, 0), controller (100, 12), controller (6, 5) }, -2.0f },
        { "NRPN 0 is not the bend range", { controller (99, 0), controller (98, 0), controller (6, 12) }, -2.0f },
        { "RPN null selects nothing", { controller (101, 127), controller (100, 127), controller (6, 12) }, -2.0f },
        { "semitones and cents", { controller (101, 0), controller (100, 0), controller (6, 0), controller (38, 50) }, -0.5f },
        { "the widest range", bendRangeMessage (4, 96), -96.0f },
        { "beyond it", bendRangeMessage (4, 120), -96.0f },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, since a range set by one would carry over into the next.
        ProcessorHarness h (rate);
        setMode (h, MidiInputMode::stringPerChannel);
        auto messages = c.messages;
        messages.push_back (on (4, 57));
        messages.push_back (juce::MidiMessage::pitchWheel (4, 0));
        h.render (sequence (messages), 64);
        EXPECT_FLOAT_EQ (voiceOn (h, 2).bendSemitones, c.fullDownBend) << c.what; // channel 4 is the D string
    }
}

TEST (Mpe, TheWholePerNoteRangeBendsAndTheStringStaysSound)
{
    // 48 is the default range, 96 the widest that a range message can set.
    for (const auto range : { 48, 96 })
    {
        ProcessorHarness h (rate);
        setMode (h, MidiInputMode::mpe);
        // Sent on channel 2 only, but channel 3 follows it as well because the zone holds the
        // range.
        auto messages = bendRangeMessage (2, range);
        messages.push_back (juce::MidiMessage::pitchWheel (2, 16383));
        messages.push_back (on (2, 45));
        messages.push_back (juce::MidiMessage::pitchWheel (3, 0));
        messages.push_back (on (3, 64));
        h.render (sequence (messages), 64);
        const auto up = stringPlaying (h, 45), down = stringPlaying (h, 64);
        ASSERT_GE (up, 0);
        ASSERT_GE (down, 0);
        // At 96 semitones note 45 goes to about 141, some 28 kHz and above half the sample rate,
        // while note 64 goes to -32, close to 1.3 Hz. Both ends must survive rendering below.
        EXPECT_NEAR (voiceOn (h, up).bendSemitones, (float)range * 8191.0f / 8192.0f, 1e-4f) << range;
        EXPECT_FLOAT_EQ (voiceOn (h, down).bendSemitones, -(float)range) << range;

        // Bent far beyond the neck the strings still render finite, bounded samples.
        for (const auto sample : renderMono (h, {}, 40))
        {
            ASSERT_TRUE (std::isfinite (sample)) << range;
            ASSERT_LT (std::abs (sample), 4.0f) << range;
        }
    }

    // At the default 48 semitones a full bend of note 45 sounds four octaves higher.
    ProcessorHarness h (rate);
    // No range message is sent, so the default applies: 110 Hz four octaves up is 1760 Hz, less
    // about half a cent for the wheel's missing last step.
    setMode (h, MidiInputMode::mpe);
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (2, 16383), 0 }, { on (2, 45), 1 } }), 64);
    const auto signal = renderMono (h, {}, 30);
    const auto bentHz = pitchToFrequency (45.0 + 48.0 * 8191.0 / 8192.0);
    EXPECT_NEAR (centsBetween (estimatePeakFrequency (signal, bentHz, rate), bentHz), 0.0, 5.0);
}

TEST (StringPerChannel, KeyboardWheelBendsTheKeyboardsNotesAndStringChannelsBendTheirOwn)
{
    ProcessorHarness h (rate);
    setMode (h, MidiInputMode::stringPerChannel);
    // The high E from its channel, note 53 from a keyboard channel, and note
    // 80 from the low string's channel, which the bank places elsewhere.
    h.render (midiAt ({ { on (1, 64), 0 }, { on (10, 53), 0 }, { on (6, 80), 0 } }), 64);
    // The fallback must not sit on the high E, or the checks below could not tell the two
    // channels' bends apart.
    const auto keyboardString = stringPlaying (h, 53), fallbackString = stringPlaying (h, 80);
    ASSERT_GE (keyboardString, 0);
    ASSERT_GE (fallbackString, 0);
    ASSERT_NE (fallbackString, 5);
    ASSERT_EQ (voiceOn (h, 5).note.number, 64);

    const auto fullUp = 2.0f * 8191.0f / 8192.0f;
    // Only the string whose note came from a keyboard channel moves. The other two were started
    // from string channels, even though the bank chose the string for one of them.
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (10, 16383), 0 } }), 64);
    EXPECT_NEAR (voiceOn (h, keyboardString).bendSemitones, fullUp, 1e-5f);
    EXPECT_EQ (voiceOn (h, 5).bendSemitones, 0.0f);
    EXPECT_EQ (voiceOn (h, fallbackString).bendSemitones, 0.0f);

    // Channel 6's wheel follows its note to the string the bank gave it. The keyboard wheel was
    // not moved again, so its bend stays.
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (1, 0), 0 }, { juce::MidiMessage::pitchWheel (6, 0), 0 } }), 64);
    EXPECT_FLOAT_EQ (voiceOn (h, 5).bendSemitones, -2.0f);
    EXPECT_FLOAT_EQ (voiceOn (h, fallbackString).bendSemitones, -2.0f);
    EXPECT_NEAR (voiceOn (h, keyboardString).bendSemitones, fullUp, 1e-5f);

    // Heard: the keyboard's note bent up, the high E bent down.
    const auto signal = renderMono (h, {}, 30);
    for (const auto pitch : { 53.0 + 2.0 * 8191.0 / 8192.0, 62.0 })
        EXPECT_NEAR (centsBetween (estimatePeakFrequency (signal, pitchToFrequency (pitch), rate, 30.0), pitchToFrequency (pitch)), 0.0, 3.0) << pitch;
}
} // namespace dunmere

namespace dunmere
{
TEST (GuitaristPlacement, AChordOnOneTickSoundsWholeWhereNoteByNoteCutsItsNotes)
{
    // C major high up, all note-ons at one sample, lowest first.
    const auto chord = midiAt ({ { on (1, 72), 0 }, { on (1, 76), 0 }, { on (1, 79), 0 } });
    // The same chord is played both ways, so the placement parameter alone makes the difference.
    for (const auto guitarist : { false, true })
    {
        ProcessorHarness h (rate);
        h.setRaw (ParameterIds::placement, guitarist ? 1.0f : 0.0f);
        h.render (16);
        const auto signal = renderMono (h, chord, 40);
        for (const auto note : { 72, 76, 79 })
        {
            const auto present = stringPlaying (h, note) >= 0;
            const auto hz = pitchToFrequency (note);
            // Loudness is judged against note 79, the last to arrive, which no later note can push
            // off its string. More than a fifth of its strength counts as heard; for 79 itself any
            // strength at all passes.
            const auto heard = componentMagnitude (signal, hz, rate) > 0.2 * componentMagnitude (signal, pitchToFrequency (79), rate);
            if (guitarist)
            {
                EXPECT_TRUE (present) << note;
                EXPECT_TRUE (heard) << note;
            }
            else if (note == 72)
            {
                EXPECT_FALSE (present) << "note by note, the next note takes its string at once";
                EXPECT_FALSE (heard);
            }
        }
    }

    // Chords back to back: the note-offs of one at the moment of the next free its strings first.
    {
        ProcessorHarness h (rate);
        h.setRaw (ParameterIds::placement, 1.0f);
        h.render (16);
        h.render (midiAt ({ { on (1, 60), 0 }, { on (1, 64), 0 }, { on (1, 67), 0 } }), 512);
        // Offs and ons share sample 0, and the offs come first in the buffer. The new chord needs
        // three neighbouring strings: on strings 3 to 5, for example, it lies at frets 16, 15 and
        // 14.
        h.render (midiAt ({ { juce::MidiMessage::noteOff (1, 60), 0 },
                            { juce::MidiMessage::noteOff (1, 64), 0 },
                            { juce::MidiMessage::noteOff (1, 67), 0 },
                            { on (1, 71), 0 },
                            { on (1, 74), 0 },
                            { on (1, 78), 0 } }),
                  512);
        const auto low = stringPlaying (h, 71), middle = stringPlaying (h, 74), high = stringPlaying (h, 78);
        ASSERT_GE (low, 0);
        EXPECT_EQ (middle, low + 1);
        EXPECT_EQ (high, low + 2);
        // The list form of minmax returns copies, so the pair stays valid after the temporary list
        // is gone.
        const auto [lowestFret, highestFret] = std::minmax ({ voiceOn (h, low).note.fret, voiceOn (h, middle).note.fret, voiceOn (h, high).note.fret });
        EXPECT_LE (highestFret - lowestFret, 3);
    }

    // E minor sent high to low: the open chord, no string let down.
    ProcessorHarness h (rate);
    h.setRaw (ParameterIds::placement, 1.0f);
    h.render (16);
    // The strings should come out the same whatever order the chord's notes are sent in, so the
    // highest is sent first.
    h.render (midiAt ({ { on (1, 64), 0 }, { on (1, 59), 0 }, { on (1, 55), 0 }, { on (1, 52), 0 }, { on (1, 47), 0 }, { on (1, 40), 0 } }), 64);
    // Added to the open notes 40, 45, 50, 55, 59 and 64, these frets give 40, 47, 52, 55, 59 and
    // 64, the six notes sent.
    for (int s = 0; s < stringCount; ++s)
        EXPECT_EQ (voiceOn (h, s).note.fret, (std::array<int, stringCount> { 0, 2, 2, 0, 0, 0 })[(size_t)s]) << s;
}
} // namespace dunmere
