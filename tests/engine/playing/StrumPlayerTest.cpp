/*
 * Drives a chord strummer against a simulated six-string bank and checks which strings a stroke
 * picks, when each one starts, how it decays and what the note log records. Held notes become a
 * chord, the chord a voicing, and a stroke turns the voicing into delayed picks that sound only as
 * the bank is rendered. Tests therefore strike first, then render long enough for the last pick to
 * fall due. Planning advances the player's state, so a test that needs both a plan and the
 * matching stroke plans on a copy of the player.
 */
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
// Must stay a thousandth of sampleRate: window lengths and expected delays throughout are worked
// out with it.
constexpr int samplesPerMs = 48;

StrumSettings settingsFor (float milliseconds, ChordVoicingMode mode = ChordVoicingMode::asHeld, int articulation = Articulation::sustain)
{
    // The open notes come from a fresh bank, so they are those of its default tuning. A test that
    // retunes its bank has to replace openNotes in the settings as well.
    return { milliseconds, mode, articulation, StringBank().openNotes() };
}

// Bank and player are held by value, so copying either one forks the performance at that point
// without touching the original.
struct Strummer
{
    Strummer (std::initializer_list<int> chord)
    {
        bank.prepare (sampleRate);
        player.prepare (sampleRate);
        for (auto note : chord)
            player.holdNote (note);
    }

    StringBank bank;
    StrumPlayer player;
};

// Where each string of a stroke starts in the bank's signal: the stroke is
// rendered once as played and once more per string with that string's pick
// left out; the two signals agree, sample for sample, until that string sounds.
std::vector<int> measuredOnsets (Strummer& strummer, StrumStroke stroke, float velocity, const StrumSettings& settings, int samples, StrokePlan& plan)
{
    // Planned on a copy because each plan moves the humanising on. The copy that plays below
    // starts from the same state, so its stroke gets the very delays and velocities returned in
    // plan.
    auto planner = strummer.player;
    plan = planner.planStroke (stroke, velocity, planner.currentVoicing (settings), settings);

    auto played = strummer.bank;
    auto player = strummer.player;
    player.stroke (stroke, velocity, settings, played);
    const auto whole = renderBank (played, samples);

    std::vector<int> onsets;
    // One extra rendering per struck string: a six-string stroke is rendered seven times in all.
    // Onsets come out in plan order, which is striking order and not string order.
    for (int left = 0; left < plan.count; ++left)
    {
        auto without = strummer.bank;
        for (int i = 0; i < plan.count; ++i)
            if (i != left)
            {
                const auto& string = plan.strings[(size_t)i];
                // The picks go straight to the bank with the plan's own values. They must match
                // what the player's stroke schedules exactly, or the signals would part before the
                // missing string is due.
                without.schedulePick (string.stringIndex, string.note, string.velocity, plan.articulation, plan.pickSign, string.delaySamples);
            }
        const auto rest = renderBank (without, samples);
        // Stays at -1 if the signals never part within the rendered length, so a string that makes
        // no sound cannot pass for one starting at sample 0.
        auto onset = -1;
        for (int k = 0; k < samples && onset < 0; ++k)
            if (whole[(size_t)k] != rest[(size_t)k])
                onset = k;
        onsets.push_back (onset);
    }
    return onsets;
}

// Level over the half-open range from..to, which must not be empty since its length is the
// divisor.
double rms (const std::vector<float>& signal, int from, int to)
{
    double sum = 0.0;
    for (int k = from; k < to; ++k)
        sum += (double)signal[(size_t)k] * signal[(size_t)k];
    return std::sqrt (sum / (double)(to - from));
}
} // namespace

TEST (StrumPlayer, StrokesStartTheirStringsOneAfterAnotherInThePickDirection)
{
    const struct
    {
        StrumStroke stroke;
        float velocity;
        float milliseconds;
        int strings; // struck
    } cases[] {
        { StrumStroke::down, 0.5f, 25.0f, 6 }, // 25 ms x (1 - 0.25)
        { StrumStroke::down, 1.0f, 80.0f, 6 }, // a hard stroke: half the time
        { StrumStroke::up, 0.9f, 40.0f, 6 },   // a hard upstroke reaches the low string
        { StrumStroke::up, 0.6f, 40.0f, 5 },   // softer: the low E is left out
        { StrumStroke::mutedUp, 0.3f, 10.0f, 4 }, { StrumStroke::mutedDown, 0.7f, 5.0f, 6 },
    };

    for (const auto& c : cases)
    {
        Strummer strummer { 40, 47, 52, 56, 59, 64 }; // open E: every string
        StrokePlan plan;
        // 100 ms outlasts the slowest case, 80 ms x 0.5 = 40 ms, so the last string still starts
        // inside the rendering.
        const auto onsets = measuredOnsets (strummer, c.stroke, c.velocity, settingsFor (c.milliseconds), 100 * samplesPerMs, plan);
        // Asserted, not just expected, because the loop below indexes the onsets up to c.strings.
        ASSERT_EQ ((int)onsets.size(), c.strings);

        const auto up = c.stroke == StrumStroke::up || c.stroke == StrumStroke::mutedUp;
        EXPECT_EQ (plan.pickSign, up ? -1.0f : 1.0f);
        const auto total = c.milliseconds * (1.0f - 0.5f * c.velocity);
        for (int i = 0; i < c.strings; ++i)
        {
            EXPECT_EQ (plan.strings[(size_t)i].stringIndex, up ? 5 - i : i) << "low to high down, high to low up";
            // The measuring worked on copies only, so the original bank still has no note on its
            // string.
            EXPECT_EQ (strummer.bank.voices[0].note.number, -1);
            // The gaps number one less than the strings, so the first starts at 0 and the last at
            // the full time. In the first case 25 ms x 0.75 = 18.75 ms over five gaps gives 3.75
            // ms each. The 1 ms tolerance leaves room for humanising.
            const auto expectedMs = total * (float)i / (float)(c.strings - 1);
            EXPECT_NEAR ((double)onsets[(size_t)i] / samplesPerMs, expectedMs, 1.0) << i << " of stroke " << (int)c.stroke;
            EXPECT_EQ (onsets[(size_t)i], plan.strings[(size_t)i].delaySamples) << "sample-exact";
        }
        EXPECT_EQ (onsets.front(), 0);
    }
}

TEST (StrumPlayer, StrokePicksCarryTheStrokeDirectionAndOnlyTheVoicedStrings)
{
    Strummer strummer { 48, 52, 55 }; // C: three strings as held
    strummer.player.stroke (StrumStroke::up, 0.9f, settingsFor (25.0f), strummer.bank);
    // The stroke lasts 25 ms x (1 - 0.45) = 13.75 ms, so after 40 ms every pick has sounded and
    // the count below is complete.
    renderBank (strummer.bank, 40 * samplesPerMs);
    auto struck = 0;
    for (const auto& voice : strummer.bank.voices)
        if (voice.note.active)
        {
            ++struck;
            EXPECT_EQ (voice.note.pickDirection, -1.0f);
            EXPECT_FALSE (voice.note.keyHeld) << "no key holds a strummed string";
        }
    EXPECT_EQ (struck, 3);
}

TEST (StrumPlayer, MutedStrokesDieAwayLikePalmMutedNotes)
{
    const std::initializer_list<int> chord { 40, 47, 52 };
    // Late level divided by early level, so overall loudness cancels out and strums can be
    // compared with plain notes. The strums spread over only 5 ms x 0.65 = 3.25 ms, well inside
    // the first window.
    const auto decay = [] (const std::vector<float>& signal)
    { return rms (signal, 200 * samplesPerMs, 300 * samplesPerMs) / rms (signal, 0, 40 * samplesPerMs); };

    Strummer muted (chord), open (chord);
    muted.player.stroke (StrumStroke::mutedDown, 0.7f, settingsFor (5.0f), muted.bank);
    open.player.stroke (StrumStroke::down, 0.7f, settingsFor (5.0f), open.bank);

    StringBank palmMuted;
    palmMuted.prepare (sampleRate);
    for (auto note : chord)
        palmMuted.noteOn (note, 0.7f, Articulation::palmMute);

    const auto mutedDecay = decay (renderBank (muted.bank, 300 * samplesPerMs));
    const auto palmDecay = decay (renderBank (palmMuted, 300 * samplesPerMs));
    const auto openDecay = decay (renderBank (open.bank, 300 * samplesPerMs));
    EXPECT_NEAR (20.0 * std::log10 (mutedDecay), 20.0 * std::log10 (palmDecay), 3.0);
    // A factor of 0.3 asks the muted strum to fall at least about 10 dB further than the open one.
    EXPECT_LT (mutedDecay, openDecay * 0.3);
}

TEST (StrumPlayer, DampStopsEveryStringAndWaitingPicks)
{
    Strummer damped { 40, 47, 52, 56, 59, 64 }, ringing { 40, 47, 52, 56, 59, 64 };
    // Both get the same stroke and the same rendering, so the damping stroke that follows is the
    // only difference between them.
    for (auto* s : { &damped, &ringing })
    {
        s->player.stroke (StrumStroke::down, 0.8f, settingsFor (25.0f), s->bank);
        renderBank (s->bank, 300 * samplesPerMs);
    }
    damped.player.stroke (StrumStroke::damp, 0.8f, settingsFor (25.0f), damped.bank);
    const auto quiet = renderBank (damped.bank, 300 * samplesPerMs);
    const auto loud = renderBank (ringing.bank, 300 * samplesPerMs);
    // The first 150 ms are left out to give the damping time to act; after that the damped strings
    // must be 40 dB below the ringing ones.
    EXPECT_LT (rms (quiet, 150 * samplesPerMs, 300 * samplesPerMs), rms (loud, 150 * samplesPerMs, 300 * samplesPerMs) * 0.01);

    // Damping in the middle of a stroke cancels the strings still to come.
    Strummer early { 40, 47, 52, 56, 59, 64 };
    // At velocity 0 the stroke takes the full 80 ms, 16 ms from string to string. After 30 ms two
    // strings have started and four are still waiting.
    early.player.stroke (StrumStroke::down, 0.0f, settingsFor (80.0f), early.bank);
    renderBank (early.bank, 30 * samplesPerMs);
    early.player.stroke (StrumStroke::damp, 0.0f, settingsFor (80.0f), early.bank);
    EXPECT_EQ (early.bank.samplesUntilNextPick(), -1);
    renderBank (early.bank, 100 * samplesPerMs);
    // The last string was due at about 80 ms; 130 ms have now been rendered and it must still be
    // idle.
    EXPECT_FALSE (early.bank.voices[5].note.active);
}

TEST (StrumPlayer, TheLastChordStaysLatchedUntilANewKeyIsPressed)
{
    Strummer strummer { 45, 48, 52 }; // Am
    const auto settings = settingsFor (25.0f, ChordVoicingMode::guitarChord);
    // With every key up the chord must remain, since a stroke may come after the keys are let go.
    for (auto note : { 45, 48, 52 })
        strummer.player.releaseNote (note);
    EXPECT_STREQ (strummer.player.chord().name().data(), "Am");
    // String 4 is open at 59, and the Am shape x02210 frets it at 1, giving 60.
    EXPECT_EQ (strummer.player.currentVoicing (settings).noteOn (4), 60);

    // Changing chords early: release one key, press another while the rest are held.
    strummer.player.holdNote (48);
    strummer.player.holdNote (52);
    strummer.player.holdNote (57);
    strummer.player.releaseNote (48);
    // A key pressed while others are down forms the chord from what is held now: 50, 52 and 57.
    // The released 48 must not linger in it.
    strummer.player.holdNote (50);
    EXPECT_STREQ (strummer.player.chord().name().data(), "Dsus2"); // E A D, not the C held before
}

TEST (StrumPlayer, AChordChangeStopsStringsWhoseNoteTheNewChordDoesNotKeep)
{
    Strummer strummer { 48, 52, 55 }; // C: x32010
    const auto settings = settingsFor (25.0f, ChordVoicingMode::guitarChord);
    strummer.player.stroke (StrumStroke::down, 0.8f, settings, strummer.bank);
    renderBank (strummer.bank, 100 * samplesPerMs);
    ASSERT_EQ (strummer.bank.voices[2].note.number, 52);

    for (auto note : { 48, 52, 55 })
        strummer.player.releaseNote (note);
    for (auto note : { 45, 48, 52 }) // Am: x02210
        strummer.player.holdNote (note);
    // The voicings differ on two strings: string 1 goes from 48 to 45 and string 3 from 55 to 57,
    // while string 2 keeps 52. The soft upstroke reaches only strings 5, 4 and 3, so string 1 has
    // to be stopped without a new pick.
    strummer.player.stroke (StrumStroke::up, 0.3f, settings, strummer.bank); // soft: the top three strings only
    EXPECT_EQ (strummer.bank.voices[1].extraDamping, 57.56f) << "the A string changes from C to A and is stopped";
    EXPECT_EQ (strummer.bank.voices[2].extraDamping, 0.0f) << "E on the D string stays and rings on";
    renderBank (strummer.bank, 100 * samplesPerMs);
    // About 200 ms have passed since the first stroke and 100 ms since the second, so a time above
    // 0.15 s can only belong to the first.
    EXPECT_GT (strummer.bank.voices[1].note.time, 0.15f) << "not struck again";
    EXPECT_GT (strummer.bank.voices[2].note.time, 0.15f) << "not struck again";
    EXPECT_EQ (strummer.bank.voices[3].note.number, 57);
}

TEST (StrumPlayer, HumanisingIsSmallAndTheSameEachTimeThePerformanceIsPlayed)
{
    // Each call starts with a new player and plans eight strokes on it, so the humanising runs on
    // from stroke to stroke within a performance but begins afresh with each one.
    const auto play = []
    {
        Strummer strummer { 40, 47, 52, 56, 59, 64 };
        std::vector<StrokePlan> plans;
        for (int i = 0; i < 8; ++i)
            plans.push_back (strummer.player.planStroke (
                i % 2 == 0 ? StrumStroke::down : StrumStroke::up, 0.8f, strummer.player.currentVoicing (settingsFor (25.0f)), settingsFor (25.0f)));
        return plans;
    };
    const auto first = play();
    const auto second = play();

    auto differ = false;
    for (size_t p = 0; p < first.size(); ++p)
        for (int i = 0; i < first[p].count; ++i)
        {
            const auto& a = first[p].strings[(size_t)i];
            EXPECT_EQ (a.delaySamples, second[p].strings[(size_t)i].delaySamples);
            EXPECT_EQ (a.velocity, second[p].strings[(size_t)i].velocity);
            EXPECT_NEAR (a.velocity, 0.8f, 0.8f * 0.06f + 1e-6f);
            // The stroke lasts 25 ms x 0.6 = 15 ms, or 720 samples; across six strings that is 144
            // samples a gap. The allowance below is 0.3 ms, 14.4 samples, plus one for rounding,
            // far too little to swap neighbouring strings.
            const auto nominal = 25.0 * (1.0 - 0.4) * 48.0 * i / (first[p].count - 1);
            EXPECT_NEAR (a.delaySamples, nominal, 0.3 * 48.0 + 1.0);
            // Compared with the same place in the first stroke, so stroke 0 itself can never set
            // this.
            differ = differ || a.velocity != first[0].strings[(size_t)i].velocity;
        }
    EXPECT_TRUE (differ) << "strokes are not all alike";
}

TEST (StrumPlayer, StrokesFollowTheTuningAndTheLogHoldsEveryStringAtItsOwnOnset)
{
    Strummer strummer { 50, 54, 57 };                        // D
    strummer.bank.setTuning ({ 38, 45, 50, 55, 59, 64 }, 0); // Drop D
    const auto settings = settingsFor (30.0f, ChordVoicingMode::guitarChord);
    auto dropD = settings;
    // Retuning the bank does not reach settings already made, so the voicing would still be built
    // on the standard open notes without this.
    dropD.openNotes = strummer.bank.openNotes();
    ASSERT_EQ (dropD.openNotes[0], 38);

    auto planner = strummer.player;
    const auto plan = planner.planStroke (StrumStroke::down, 0.5f, planner.currentVoicing (dropD), dropD);
    // The log's clock is set before the stroke, since each logged onset is this time plus the
    // string's own delay.
    strummer.bank.placements.setTime (1000);
    strummer.player.stroke (StrumStroke::down, 0.5f, dropD, strummer.bank);
    renderBank (strummer.bank, 40 * samplesPerMs);

    // Open notes plus frets: 38, 45 and 50 stay open, 55 + 2 = 57, 59 + 3 = 62 and 64 + 2 = 66.
    const int expectedNotes[] { 38, 45, 50, 57, 62, 66 }; // 000232: the low D open
    ASSERT_EQ (plan.count, 6);
    const auto& log = strummer.bank.placements;
    for (int i = 0; i < plan.count; ++i)
    {
        auto found = false;
        // The entry is looked up by string, so the test does not depend on which slot a note was
        // given. A slot is read only after isOpen has confirmed it.
        for (int k = 0; k < NotePlacementLog::openCapacity; ++k)
            if (log.isOpen (k) && log.openNotes()[k].stringIndex == i)
            {
                found = true;
                const auto& placed = log.openNotes()[k];
                EXPECT_EQ (placed.note, expectedNotes[i]);
                EXPECT_EQ (placed.how, NoteStart::strummed);
                EXPECT_EQ (placed.onsetSample, 1000u + (uint64_t)plan.strings[(size_t)i].delaySamples);
            }
        EXPECT_TRUE (found) << i;
    }
    EXPECT_EQ (strummer.bank.voices[0].note.number, 38);
}
} // namespace dunmere

namespace dunmere
{
TEST (StrumPlayer, AStringStoppedByAStrokeOrAStealEndsInTheLogWhenItStopped)
{
    // C strummed at sample 1000; Am struck softly upwards at 9000 stops the A
    // string (C to A) without striking it again.
    Strummer strummer { 48, 52, 55 };
    const auto settings = settingsFor (25.0f, ChordVoicingMode::guitarChord);
    auto& log = strummer.bank.placements;
    log.setTime (1000);
    strummer.player.stroke (StrumStroke::down, 0.8f, settings, strummer.bank);
    renderBank (strummer.bank, 8000);
    for (auto note : { 45, 48, 52 })
        strummer.player.holdNote (note);
    // The clock follows the rendering: 1000 + 8000 samples is 9000, and the next 8000 lead to
    // 17000.
    log.setTime (9000);
    strummer.player.stroke (StrumStroke::up, 0.3f, settings, strummer.bank);
    renderBank (strummer.bank, 8000);

    // A seventh held note at 20000 takes a held string.
    StringBank& bank = strummer.bank;
    log.setTime (17000);
    for (int note : { 40, 45, 50, 55, 59, 64 })
        bank.noteOn (note, 0.8f, Articulation::sustain);
    log.setTime (20000);
    // The six notes before it occupy all six strings, so 57 must take one over: string 3, where 55
    // was sounding.
    ASSERT_EQ (bank.noteOn (57, 0.8f, Articulation::sustain), 3);
    // Moved far ahead before the reset, so that an end time written by the reset could not be
    // mistaken for 9000 or 20000.
    log.setTime (1000000);
    bank.reset();

    // Note and string alone could match several strokes, so the onset picks out the one meant. The
    // result is 0 when no such note has finished, which fails both checks.
    auto endOf = [&log] (int note, int stringIndex, uint64_t onset)
    {
        for (uint64_t i = 0; i < log.finishedCount(); ++i)
            if (const auto* n = log.finished (i); n != nullptr && n->note == note && n->stringIndex == stringIndex && n->onsetSample == onset)
                return n->endSample;
        return (uint64_t)0;
    };
    // String 1 is the lowest in the C shape x32010 and so the first of the downstroke; its delay
    // is 0 and its onset exactly 1000.
    EXPECT_EQ (endOf (48, 1, 1000), 9000u) << "stopped by the stroke";
    EXPECT_EQ (endOf (55, 3, 17000), 20000u) << "stolen";
}
} // namespace dunmere
