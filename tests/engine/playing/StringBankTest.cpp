#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace dunmere
{
namespace
{
struct StringBankTest : ::testing::Test
{
    StringBankTest() { bank.prepare (48000.0); }

    StringBank bank;
};
} // namespace

TEST_F (StringBankTest, IdleGuitarPlacesNotesNearTheFifthFret)
{
    struct Case
    {
        int note;
        int string;
        int fret;
        float cost;
    };
    const Case cases[] { { 64, 4, 5, 0.125f }, { 65, 4, 6, 0.27f }, { 66, 5, 2, 0.41f }, { 52, 2, 2, 0.41f }, { 40, 0, 0, 0.6f }, { 86, 5, 22, 2.59f } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (bank.chooseString (c.note), c.string) << c.note;
        EXPECT_NEAR (bank.placementCost (c.string, c.note), c.cost, 1e-5f) << c.note;
    }
    EXPECT_NEAR (bank.placementCost (5, 64), 0.6f, 1e-5f);
    EXPECT_NEAR (bank.placementCost (4, 66), 0.415f, 1e-5f);
    for (int note = 66; note <= 86; ++note)
        EXPECT_EQ (bank.chooseString (note), 5) << note;
    EXPECT_EQ (bank.chooseString (32), -1);
    EXPECT_EQ (bank.chooseString (87), -1);
}

TEST_F (StringBankTest, RingingStringCostsExtra)
{
    ASSERT_EQ (bank.noteOn (64, 0.8f, Articulation::sustain), 4);
    bank.noteOff (64, true);
    EXPECT_NEAR (bank.placementCost (4, 66), 2.505f, 1e-5f);
    EXPECT_NEAR (bank.placementCost (5, 66), 0.41f, 1e-5f);
    EXPECT_EQ (bank.noteOn (66, 0.8f, Articulation::sustain), 5);
}

TEST_F (StringBankTest, SlackeningIsALastResort)
{
    // Below the low E's open note only the low E slackens cheaply.
    EXPECT_EQ (bank.chooseString (35), 0);
    EXPECT_NEAR (bank.placementCost (0, 35), 0.8f, 1e-5f);
    EXPECT_GT (bank.placementCost (1, 44), 8.0f);
    EXPECT_GT (bank.placementCost (1, 40), bank.placementCost (1, 44));

    // Every regular placement, even the top fret of a ringing string far from the hand, is cheaper.
    ASSERT_EQ (bank.noteOn (40, 0.8f, Articulation::sustain), 0);
    bank.noteOff (40, true);
    EXPECT_NEAR (bank.placementCost (0, 62), 2.59f + 2.0f + 22 * 0.045f, 1e-5f);
    EXPECT_LT (bank.placementCost (0, 62), bank.placementCost (1, 44));

    // A held low E is not cut off for a note a slackened A string can sound.
    bank.noteOn (40, 0.8f, Articulation::sustain);
    EXPECT_EQ (bank.chooseString (44), 1);
}

TEST_F (StringBankTest, RepeatedKeySoundsOnASecondStringAndOneNoteOffReleasesBoth)
{
    const auto first = bank.noteOn (64, 0.8f, Articulation::sustain);
    const auto second = bank.noteOn (64, 0.8f, Articulation::sustain);
    EXPECT_EQ (first, 4);
    EXPECT_EQ (second, 5);
    bank.noteOff (64, false);
    EXPECT_FALSE (bank.voices[4].note.keyHeld);
    EXPECT_FALSE (bank.voices[5].note.keyHeld);

    // A note only the high E reaches re-picks that string.
    EXPECT_EQ (bank.noteOn (84, 0.8f, Articulation::sustain), 5);
    EXPECT_EQ (bank.noteOn (84, 0.8f, Articulation::sustain), 5);
    EXPECT_TRUE (bank.voices[5].note.keyHeld);
}

TEST_F (StringBankTest, SeventhHeldNoteStealsTheCheapestHeldString)
{
    for (int note : { 40, 45, 50, 55, 59, 64 })
        bank.noteOn (note, 0.8f, Articulation::sustain);
    for (const auto& v : bank.voices)
        ASSERT_TRUE (v.note.keyHeld);
    // Note 57 costs least on the G string: fret 2, two frets from the open string.
    EXPECT_NEAR (bank.placementCost (3, 57), 100.0f + 0.41f + 0.09f, 1e-4f);
    EXPECT_EQ (bank.noteOn (57, 0.8f, Articulation::sustain), 3);
    EXPECT_EQ (bank.voices[3].note.number, 57);
    EXPECT_EQ (bank.voices[2].note.number, 50);
}

TEST_F (StringBankTest, PickStrokesAlternateAcrossStringsAndResetToDown)
{
    const int notes[] { 40, 52, 64, 59 };
    auto expected = 1.0f;
    for (int note : notes)
    {
        const auto s = bank.noteOn (note, 0.8f, Articulation::sustain);
        EXPECT_EQ (bank.voices[(size_t)s].note.pickDirection, expected) << note;
        expected = -expected;
    }
    bank.reset();
    EXPECT_EQ (bank.pickSign, 1.0f);
    EXPECT_EQ (bank.voices[(size_t)bank.noteOn (50, 0.8f, Articulation::sustain)].note.pickDirection, 1.0f);
}

TEST_F (StringBankTest, SlideDownNotesPlayAsSustain)
{
    const auto s = bank.noteOn (50, 0.8f, Articulation::slideDown);
    EXPECT_EQ (bank.voices[(size_t)s].note.articulation, Articulation::sustain);
}

TEST_F (StringBankTest, LegatoChainStartsPlainThenGlides)
{
    const auto first = bank.noteOn (57, 0.8f, Articulation::legatoSlide);
    ASSERT_GE (first, 0);
    EXPECT_EQ (bank.legatoVoice, first);
    EXPECT_EQ (bank.voices[(size_t)first].note.articulation, Articulation::sustain);
    EXPECT_EQ (bank.pickSign, -1.0f);

    const auto second = bank.noteOn (59, 0.8f, Articulation::legatoSlide);
    EXPECT_EQ (second, first);
    EXPECT_EQ (bank.voices[(size_t)first].note.articulation, Articulation::legatoSlide);
    EXPECT_TRUE (bank.voices[(size_t)first].glide.running);
    EXPECT_EQ (bank.pickSign, -1.0f); // no pick stroke
    EXPECT_EQ (bank.noteStamps[(size_t)first], 2u);

    // Releasing the first key does not end the chain: the string now plays 59.
    bank.noteOff (57, false);
    EXPECT_EQ (bank.legatoVoice, first);
    bank.noteOff (59, false);
    EXPECT_EQ (bank.legatoVoice, -1);
}

TEST_F (StringBankTest, LegatoFallbackPrefersRoomToGlide)
{
    // On an idle guitar note 57 goes where it can glide furthest both ways:
    // the A string at fret 12 has 10 frets of room, the D string at fret 7 only 7.
    EXPECT_EQ (bank.chooseLegatoFallback (57), 1);
    // The low E may slacken 7 semitones, so it gets room for low notes.
    EXPECT_EQ (bank.chooseLegatoFallback (42), 0);
}

TEST_F (StringBankTest, LegatoBeyondTheHeldStringsRangePicksAnotherString)
{
    const auto first = bank.noteOn (45, 0.8f, Articulation::legatoSlide);
    ASSERT_EQ (first, 0);
    EXPECT_EQ (bank.findLegatoVoice (70), -1);
    const auto second = bank.noteOn (70, 0.8f, Articulation::legatoSlide);
    EXPECT_NE (second, first);
    EXPECT_EQ (bank.voices[(size_t)second].note.articulation, Articulation::sustain);
    EXPECT_EQ (bank.legatoVoice, second);
}

TEST_F (StringBankTest, LatestVoicePrefersHeldStrings)
{
    EXPECT_FALSE (bank.slideOffLatest (1.0f));
    EXPECT_EQ (bank.latestVoice(), -1);

    const auto held = bank.noteOn (52, 0.8f, Articulation::sustain);
    const auto released = bank.noteOn (67, 0.8f, Articulation::sustain);
    bank.noteOff (67, true);
    EXPECT_EQ (bank.latestVoice(), held);
    EXPECT_TRUE (bank.slideOffLatest (1.0f));
    EXPECT_TRUE (bank.voices[(size_t)held].glide.slidingOff);
    EXPECT_FALSE (bank.voices[(size_t)released].glide.slidingOff);

    // With nothing held, the newest sounding string.
    EXPECT_EQ (bank.latestVoice(), released);
}

TEST_F (StringBankTest, BendReachesEveryString)
{
    bank.noteOn (52, 0.8f, Articulation::sustain);
    bank.setPitchBend (2.0f);
    for (const auto& v : bank.voices)
        EXPECT_EQ (v.bendSemitones, 2.0f);
    bank.reset();
    EXPECT_EQ (bank.voices[3].bendSemitones, 2.0f); // a held wheel still applies to the next note
}

TEST_F (StringBankTest, ResetSilencesEverything)
{
    bank.noteOn (52, 0.8f, Articulation::sustain);
    bank.noteOn (57, 0.8f, Articulation::legatoSlide);
    bank.reset();
    EXPECT_EQ (renderSample (bank, bridgePickup, openControls), 0.0f);
    EXPECT_EQ (bank.noteCounter, 0u);
    EXPECT_EQ (bank.legatoVoice, -1);
    for (const auto& v : bank.voices)
        EXPECT_FALSE (v.note.active);
}

TEST (StringBankDeterminism, IdenticalRunsAreBitIdentical)
{
    const auto run = []
    {
        StringBank bank;
        bank.prepare (48000.0);
        std::vector<float> out;
        const int chord[] { 40, 47, 52, 56, 59, 64 };
        const int articulations[] { Articulation::sustain, Articulation::palmMute, Articulation::slideUp, Articulation::vibrato };
        for (int bar = 0; bar < 4; ++bar)
        {
            for (int note : chord)
                bank.noteOn (note, 0.7f, articulations[bar]);
            auto part = renderBank (bank, 4800, bar % 3);
            out.insert (out.end(), part.begin(), part.end());
            bank.slideOffLatest (0.6f);
            bank.noteOn (69, 0.9f, Articulation::legatoSlide);
            bank.noteOn (71, 0.9f, Articulation::legatoSlide);
            bank.setPitchBend (0.5f * (float)bar);
            for (int note : chord)
                bank.noteOff (note, bar % 2 == 0);
            part = renderBank (bank, 4800);
            out.insert (out.end(), part.begin(), part.end());
        }
        return out;
    };
    const auto first = run();
    const auto second = run();
    ASSERT_EQ (first.size(), second.size());
    EXPECT_EQ (std::memcmp (first.data(), second.data(), first.size() * sizeof (float)), 0);
    EXPECT_GT (peakOf (first), 0.01f);
}

namespace
{
void tune (StringBank& bank, Tuning::Index tuning, int capo) { bank.setTuning (describe (tuning).openNotes, capo); }

std::vector<PlacedNote> finishedNotes (const StringBank& bank)
{
    std::vector<PlacedNote> notes;
    for (uint64_t i = 0; i < bank.placements.finishedCount(); ++i)
        notes.push_back (*bank.placements.finished (i));
    return notes;
}
} // namespace

namespace
{
// What a phrase changes besides the bank: the selector and the knobs.
struct Performance
{
    StringBank bank;
    int pickup = bridgePickup;
    PickupControls controls = openControls;
};

struct PhraseStep
{
    double seconds;
    std::function<void (Performance&)> play;
};

struct Phrase
{
    const char* name;
    double sampleRate;
    std::vector<PhraseStep> steps;
};

// Renders a phrase sample by sample; with forgetting, every refresh works
// its coefficients out afresh instead of keeping those of an identical one.
std::vector<float> renderPhrase (const Phrase& phrase, bool forgetting)
{
    constexpr double phraseSeconds = 2.2;
    Performance p;
    p.bank.prepare (phrase.sampleRate);
    std::vector<float> out ((size_t)(phraseSeconds * phrase.sampleRate));
    size_t next = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        for (; next < phrase.steps.size() && (size_t)(phrase.steps[next].seconds * phrase.sampleRate) <= i; ++next)
            phrase.steps[next].play (p);
        if (forgetting)
            for (auto& v : p.bank.voices)
                v.refresh.key.written = false;
        out[i] = renderSample (p.bank, p.pickup, p.controls);
    }
    return out;
}
} // namespace

// A sustained note stops refreshing its coefficients once nothing a refresh
// reads changes any more; whatever changes afterwards must sound exactly as if
// every refresh had run. The changes come after the pluck rise has settled.
TEST (StringBankDeterminism, SkippedRefreshesSoundExactlyAsRefreshesWould)
{
    const auto chord = [] (Performance& p, int articulation)
    {
        for (int note : { 40, 47, 52, 56 })
            p.bank.noteOn (note, 0.8f, articulation);
    };
    const auto release = [] (Performance& p, bool autoSustain)
    {
        for (int note : { 40, 47, 52, 56, 57, 59, 62, 64 })
            p.bank.noteOff (note, autoSustain);
    };
    const std::vector<Phrase> phrases {
        { "knobs, selector, release with damping",
          48000.0,
          { { 0.0, [&] (Performance& p) { chord (p, Articulation::sustain); } },
            { 1.0, [] (Performance& p) { p.controls.neckTone = 6.5f; } },
            { 1.1, [] (Performance& p) { p.pickup = bothPickups; } },
            { 1.2, [] (Performance& p) { p.controls.bridgeVolume = 4.0f; } },
            { 1.3, [] (Performance& p) { p.pickup = neckPickup; } },
            { 1.4, [] (Performance& p) { p.controls = openControls; } },
            { 1.5, [&] (Performance& p) { release (p, true); } },
            { 1.7, [] (Performance& p) { p.bank.dampReleased(); } },
            { 1.9, [&] (Performance& p) { release (p, false); } } } },
        { "bends and vibrato",
          44100.0,
          { { 0.0, [] (Performance& p) { p.bank.noteOn (52, 0.9f, Articulation::sustain); } },
            { 0.0, [] (Performance& p) { p.bank.noteOn (64, 0.6f, Articulation::vibrato); } },
            { 1.0, [] (Performance& p) { p.bank.setPitchBend (0.75f); } },
            { 1.2, [] (Performance& p) { p.bank.setPitchBend (0.0f); } },
            { 1.3, [] (Performance& p) { p.bank.setFingerVibrato (2, 0.3f); } },
            { 1.6, [] (Performance& p) { p.bank.setFingerVibrato (2, 0.0f); } },
            { 1.8, [] (Performance& p) { p.bank.setStringBend (2, -0.5f); } } } },
        { "glides and a slide-off",
          48000.0,
          { { 0.0, [] (Performance& p) { p.bank.noteOn (57, 0.8f, Articulation::sustain); } },
            { 0.0, [] (Performance& p) { p.bank.noteOn (45, 0.7f, Articulation::slideUp); } },
            { 1.0, [] (Performance& p) { p.bank.noteOn (59, 0.8f, Articulation::legatoSlide); } },
            { 1.3, [] (Performance& p) { p.bank.noteOn (62, 0.5f, Articulation::legatoSlide); } },
            { 1.6, [] (Performance& p) { p.bank.slideOffLatest (0.7f); } } } },
        { "dead note, harmonics, palm mute, retuning",
          48000.0,
          { { 0.0, [] (Performance& p) { p.bank.noteOnString (5, 64, 0.8f, Articulation::naturalHarmonics); } },
            { 0.0, [] (Performance& p) { p.bank.noteOnString (4, 59, 0.8f, Articulation::pinchHarmonics); } },
            { 0.0, [] (Performance& p) { p.bank.noteOnString (1, 45, 0.8f, Articulation::sustain); } },
            { 0.0, [] (Performance& p) { p.bank.noteOnString (0, 40, 0.9f, Articulation::palmMute); } },
            { 1.0, [] (Performance& p) { p.bank.noteOnString (3, 50, 0.9f, Articulation::deadNote); } },
            // The palm lifts at the same pitch: the string glides nowhere and rings on.
            { 1.1, [] (Performance& p) { p.bank.noteOnString (0, 40, 0.9f, Articulation::legatoSlide); } },
            { 1.4, [] (Performance& p) { tune (p.bank, Tuning::dropD, 0); } },
            { 1.7, [] (Performance& p) { tune (p.bank, Tuning::standard, 2); } } } },
    };
    for (const auto& phrase : phrases)
    {
        const auto kept = renderPhrase (phrase, false);
        const auto fresh = renderPhrase (phrase, true);
        ASSERT_EQ (kept.size(), fresh.size());
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ (kept[i], fresh[i]) << phrase.name << ", sample " << i;
        EXPECT_GT (peakOf (kept), 0.01f) << phrase.name;
    }
}

TEST_F (StringBankTest, TuningsAndCapoMovePlacementAsAGuitaristWould)
{
    struct Case
    {
        Tuning::Index tuning;
        int capo;
        int note;
        int string;
        int fretFromNut;
    };
    const Case cases[] {
        { Tuning::dropD, 0, 38, 0, 0 }, { Tuning::dropD, 0, 40, 0, 2 },      { Tuning::standard, 5, 45, 0, 5 },     { Tuning::standard, 5, 69, 4, 10 },
        { Tuning::openG, 0, 43, 0, 5 }, { Tuning::dropCSharp, 0, 37, 0, 0 }, { Tuning::halfStepDown, 0, 63, 4, 5 }, { Tuning::dadgad, 2, 40, 0, 2 },
    };
    for (const auto& c : cases)
    {
        bank.reset();
        tune (bank, c.tuning, c.capo);
        const auto s = bank.noteOn (c.note, 0.8f, Articulation::sustain);
        EXPECT_EQ (s, c.string) << describe (c.tuning).name << " capo " << c.capo << " note " << c.note;
        if (s >= 0)
            EXPECT_EQ (bank.placements.openNotes()[0].startFret, c.fretFromNut) << describe (c.tuning).name << " note " << c.note;
    }

    // Below the capo nothing can be played, not even by slackening.
    bank.reset();
    tune (bank, Tuning::standard, 5);
    EXPECT_EQ (bank.chooseString (44), -1);
    EXPECT_NEAR (bank.placementCost (0, 45), 0.6f, 1e-6f); // fret 0 counted from the capo
}

namespace
{
// The cheapest string by the cost as written, taken one string at a time:
// a later string wins only when strictly cheaper, nothing unplayable, nothing
// that costs 1e9 or more.
int cheapestStringByCost (const StringBank& bank, int note)
{
    auto best = -1;
    auto bestCost = 1e9f;
    for (int s = 0; s < stringCount; ++s)
        if (bank.voices[(size_t)s].setup.isPlayable (note) && bank.placementCost (s, note) < bestCost)
        {
            bestCost = bank.placementCost (s, note);
            best = s;
        }
    return best;
}
} // namespace

// Every note a MIDI message can name, on strings free, ringing and held, with
// the strings retuned and capoed on the way (the costs of a string's places
// follow its tuning).
TEST_F (StringBankTest, ChosenStringIsTheCheapestByTheCostAsWritten)
{
    uint32_t seed = 19u;
    const auto next = [&seed] (uint32_t range)
    {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % range);
    };
    for (int t = 0; t < Tuning::count; ++t)
        for (int capo : { 0, 3, 12 })
        {
            tune (bank, (Tuning::Index)t, capo);
            for (int step = 0; step < 60; ++step)
            {
                for (int note = 0; note < 128; ++note)
                    ASSERT_EQ (bank.chooseString (note), cheapestStringByCost (bank, note))
                        << describe ((Tuning::Index)t).name << " capo " << capo << " step " << step << " note " << note;
                const auto note = 28 + next (64);
                switch (next (4))
                {
                case 0:
                    bank.noteOff (note, next (2) == 0);
                    break;
                case 1:
                    bank.dampString (next (stringCount));
                    break;
                default:
                    bank.noteOn (note, 0.8f, Articulation::sustain);
                    break;
                }
            }
        }
}

TEST_F (StringBankTest, NotesCanBeAskedForOnAString)
{
    // Note 64 would go to the B string; asked for on the G string it plays there at fret 9.
    EXPECT_EQ (bank.noteOnString (3, 64, 0.8f, Articulation::palmMute), 3);
    EXPECT_EQ (bank.voices[3].note.number, 64);
    EXPECT_EQ (bank.voices[3].note.articulation, Articulation::palmMute);
    EXPECT_EQ (bank.placements.openNotes()[0].how, NoteStart::picked);

    // A Legato Slide asked for on the held string glides it.
    EXPECT_EQ (bank.noteOnString (3, 66, 0.8f, Articulation::legatoSlide), 3);
    EXPECT_TRUE (bank.voices[3].glide.running);

    // The low string cannot reach note 70: the bank places it instead.
    EXPECT_EQ (bank.noteOnString (0, 70, 0.8f, Articulation::sustain), bank.chooseString (70) >= 0 ? 5 : -1);
    const auto& log = bank.placements;
    auto fallbacks = 0;
    for (int k = 0; k < NotePlacementLog::openCapacity; ++k)
        fallbacks += log.isOpen (k) && log.openNotes()[k].how == NoteStart::fallback ? 1 : 0;
    EXPECT_EQ (fallbacks, 1);
}

TEST_F (StringBankTest, EachStringAddsItsOwnBendToTheSharedOne)
{
    bank.setPitchBend (1.0f);
    bank.setStringBend (2, -0.5f);
    bank.setStringBend (7, 3.0f); // no such string: ignored
    for (int s = 0; s < stringCount; ++s)
        EXPECT_FLOAT_EQ (bank.voices[(size_t)s].bendSemitones, s == 2 ? 0.5f : 1.0f) << s;
    bank.setPitchBend (0.0f);
    EXPECT_FLOAT_EQ (bank.voices[2].bendSemitones, -0.5f);
    EXPECT_FLOAT_EQ (bank.voices[1].bendSemitones, 0.0f);
}

TEST_F (StringBankTest, LogRecordsAPhraseAsItWasPlayed)
{
    // Four events at known sample times: a picked note, a legato glide on its
    // string, a slide-up on another, and a slide-off of the latest string.
    auto& log = bank.placements;
    log.setTime (100);
    ASSERT_EQ (bank.noteOn (55, 1.0f, Articulation::sustain), 2); // D string, fret 5
    log.setTime (200);
    ASSERT_EQ (bank.noteOn (57, 0.5f, Articulation::legatoSlide), 2);
    log.setTime (300);
    bank.noteOff (57, false);
    log.setTime (400);
    ASSERT_EQ (bank.noteOn (64, 0.8f, Articulation::slideUp), 4);
    log.setTime (500);
    ASSERT_TRUE (bank.slideOffLatest (1.0f));
    const auto slideSamples = (uint64_t)bank.voices[4].glide.length;
    log.setTime (100000);
    bank.reset();

    const auto notes = finishedNotes (bank);
    ASSERT_EQ (notes.size(), 3u);
    struct Row
    {
        uint64_t onset, end;
        int note, string, startFret, endFret, articulation;
        NoteStart::Index how;
    };
    const Row expected[] { { 100, 200, 55, 2, 5, 5, Articulation::sustain, NoteStart::picked },
                           { 200, 300, 57, 2, 5, 7, Articulation::legatoSlide, NoteStart::legatoGlide },
                           { 400, 500 + slideSamples, 64, 4, 3, 0, Articulation::slideUp, NoteStart::picked } };
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const auto& e = expected[i];
        EXPECT_EQ (n.onsetSample, e.onset) << i;
        EXPECT_EQ (n.endSample, e.end) << i;
        EXPECT_EQ (n.note, e.note) << i;
        EXPECT_EQ (n.stringIndex, e.string) << i;
        EXPECT_EQ (n.startFret, e.startFret) << i;
        EXPECT_EQ (n.endFret, e.endFret) << i;
        EXPECT_EQ (n.articulation, e.articulation) << i;
        EXPECT_EQ (n.how, e.how) << i;
    }
}

namespace
{
// What a flood of events at one moment does to a bank: notes (with their
// articulations), and what may come between them at that moment.
struct FloodCase
{
    const char* name;
    int notes;
    bool releases;   // some keys released again at the same moment
    bool zeroLength; // every note released at the moment it starts
    bool bends;
    bool glides; // legato, slide-ups and slide-offs among the notes
    Tuning::Index tuning;
    int capo;
    double sampleRate;
};

// A fixed pseudo-random flood, played into the bank at one sample position.
// One at a time, each note's string is excited before the next event, as a
// render of no samples does; flooded, the bank excites each string once, when
// it next renders.
void playFlood (StringBank& bank, const FloodCase& c, bool oneAtATime, uint32_t seed)
{
    const auto next = [&seed] (uint32_t range)
    {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % range);
    };
    const int articulations[] { Articulation::sustain,          Articulation::palmMute,       Articulation::deadNote,
                                Articulation::naturalHarmonics, Articulation::pinchHarmonics, Articulation::vibrato };
    const int glides[] { Articulation::legatoSlide, Articulation::slideUp, Articulation::slideDown };
    float nothing = 0.0f;
    const auto exciteNow = [&] (int s)
    {
        if (oneAtATime && s >= 0)
            bank.voices[(size_t)s].renderRun (bothPickups, openControls, &nothing, 0);
    };

    for (int i = 0; i < c.notes; ++i)
    {
        const auto note = 30 + next (60); // some below the lowest playable note
        const auto velocity = (float)(1 + next (127)) / 127.0f;
        const auto articulation = c.glides && next (3) == 0 ? glides[next (3)] : articulations[next (6)];
        exciteNow (bank.noteOn (note, velocity, articulation));
        if (c.zeroLength)
            bank.noteOff (note, i % 2 == 0);
        if (c.releases && next (4) == 0)
            bank.noteOff (30 + next (60), next (2) == 0);
        if (c.bends && next (8) == 0)
            bank.setPitchBend ((float)next (9) - 4.0f);
        if (c.glides && next (16) == 0 && bank.slideOffLatest (velocity))
            exciteNow (bank.latestVoice());
    }
}

struct FloodOutcome
{
    std::vector<float> sound;
    std::vector<PlacedNote> finished;
    std::vector<PlacedNote> open;
    std::array<uint64_t, stringCount> stamps;
    std::array<int, stringCount> notes;
    float pickSign;
};

FloodOutcome floodOutcome (const FloodCase& c, bool oneAtATime)
{
    StringBank bank;
    bank.prepare (c.sampleRate);
    // Strings already ringing when the floods come, the second after a retuning.
    for (int note : { 40, 47, 52, 56, 59, 64 })
        bank.noteOn (note, 0.7f, Articulation::sustain);
    renderBank (bank, 4800, bothPickups);
    bank.placements.setTime (4800);
    playFlood (bank, c, oneAtATime, 2026u);
    renderBank (bank, 2400, bothPickups);
    bank.setTuning (describe (c.tuning).openNotes, c.capo);
    bank.placements.setTime (7200);
    playFlood (bank, c, oneAtATime, 2027u);

    FloodOutcome outcome;
    outcome.sound = renderBank (bank, 9600, bothPickups);
    for (uint64_t i = 0; i < bank.placements.finishedCount(); ++i)
        if (const auto* placed = bank.placements.finished (i))
            outcome.finished.push_back (*placed);
    for (int k = 0; k < NotePlacementLog::openCapacity; ++k)
        if (bank.placements.isOpen (k))
            outcome.open.push_back (bank.placements.openNotes()[k]);
    outcome.stamps = bank.noteStamps;
    for (int s = 0; s < stringCount; ++s)
        outcome.notes[(size_t)s] = bank.voices[(size_t)s].note.active ? bank.voices[(size_t)s].note.number : -1;
    outcome.pickSign = bank.pickSign;
    return outcome;
}

bool samePlacements (const std::vector<PlacedNote>& a, const std::vector<PlacedNote>& b)
{
    return a.size() == b.size() && std::equal (a.begin(),
                                               a.end(),
                                               b.begin(),
                                               [] (const PlacedNote& x, const PlacedNote& y)
                                               {
                                                   return x.onsetSample == y.onsetSample && x.endSample == y.endSample && x.note == y.note &&
                                                          x.stringIndex == y.stringIndex && x.startFret == y.startFret && x.endFret == y.endFret &&
                                                          x.velocity == y.velocity && x.articulation == y.articulation && x.how == y.how;
                                               });
}
} // namespace

// Six strings sound at most six of the notes that arrive at one moment: the
// others are replaced before they are heard. Excited once per string, the
// flood still places, logs, stamps and strokes every note as it would one at
// a time, and sounds bit for bit the same.
TEST (StringBankFlood, NotesAtOneMomentSoundAsIfEachWereExcitedInTurn)
{
    const FloodCase cases[] {
        { "note-ons alone, then a capo", 2000, false, false, false, false, Tuning::standard, 2, 48000.0 },
        { "keys released between them", 600, true, false, false, false, Tuning::standard, 0, 48000.0 },
        { "notes released as they start", 600, false, false, false, true, Tuning::halfStepDown, 0, 48000.0 },
        { "bends between them, then drop D", 600, false, true, false, false, Tuning::dropD, 0, 44100.0 },
        { "legato, slide-ups and slide-offs", 600, true, false, true, false, Tuning::standard, 0, 48000.0 },
        { "then slackened and capoed strings, at 96 kHz", 600, true, true, true, true, Tuning::openG, 5, 96000.0 },
    };
    for (const auto& c : cases)
    {
        const auto flooded = floodOutcome (c, false);
        const auto inTurn = floodOutcome (c, true);
        ASSERT_EQ (flooded.sound.size(), inTurn.sound.size());
        EXPECT_EQ (std::memcmp (flooded.sound.data(), inTurn.sound.data(), flooded.sound.size() * sizeof (float)), 0) << c.name;
        EXPECT_GT (peakOf (flooded.sound), 0.01f) << c.name;
        EXPECT_GT (flooded.finished.size(), 100u) << c.name;
        EXPECT_TRUE (samePlacements (flooded.finished, inTurn.finished)) << c.name;
        EXPECT_TRUE (samePlacements (flooded.open, inTurn.open)) << c.name;
        EXPECT_EQ (flooded.stamps, inTurn.stamps) << c.name;
        EXPECT_EQ (flooded.notes, inTurn.notes) << c.name;
        EXPECT_EQ (flooded.pickSign, inTurn.pickSign) << c.name;
    }
}

TEST_F (StringBankTest, FingerVibratoWobblesOnlyItsString)
{
    ASSERT_EQ (bank.noteOn (50, 0.8f, Articulation::sustain), 1);
    ASSERT_EQ (bank.noteOn (64, 0.8f, Articulation::sustain), 4);
    bank.setFingerVibrato (1, 0.3f);
    auto lowest = 1e9f;
    auto highest = -1e9f;
    auto otherMoves = 0.0f;
    for (auto& v : bank.voices)
        v.note.time = 1.0f;
    for (int k = 0; k < 48000; k += 100)
    {
        for (auto& v : bank.voices)
            v.note.time = 1.0f + (float)k / 48000.0f;
        lowest = std::min (lowest, bank.voices[1].currentPitch());
        highest = std::max (highest, bank.voices[1].currentPitch());
        otherMoves = std::max (otherMoves, std::abs (bank.voices[4].currentPitch() - 64.0f));
    }
    EXPECT_NEAR (highest - 50.0f, 0.3f, 0.01f);
    EXPECT_NEAR (lowest - 50.0f, -0.3f, 0.01f);
    EXPECT_LT (otherMoves, 1e-3f);
}
} // namespace dunmere
