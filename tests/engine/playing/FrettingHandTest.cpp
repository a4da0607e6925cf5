#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double rate = 48000.0;
constexpr int quarterAt120Bpm = 24000;

struct Guitarist
{
    Guitarist()
    {
        bank.prepare (rate);
        bank.setPlacement (PlacementMode::guitarist);
    }

    // Notes arriving together, in this order, as the controller hands them over.
    std::vector<int> chord (const std::vector<int>& notes)
    {
        bank.planChord (notes.data(), (int)notes.size());
        std::vector<int> strings;
        for (auto note : notes)
            strings.push_back (bank.noteOn (note, 0.8f, Articulation::sustain));
        return strings;
    }

    // Each note for a quarter at 120 bpm, released before the next.
    std::vector<int> melody (const std::vector<int>& notes)
    {
        std::vector<int> positions;
        for (auto note : notes)
        {
            bank.placements.setTime (time);
            bank.noteOn (note, 0.8f, Articulation::sustain);
            positions.push_back (bank.frettingHand().position());
            time += quarterAt120Bpm - 100;
            renderBank (bank, quarterAt120Bpm - 100);
            bank.placements.setTime (time);
            bank.noteOff (note, true);
            time += 100;
            renderBank (bank, 100);
        }
        return positions;
    }

    // A chord played live: its notes a few milliseconds apart.
    void liveChord (const std::vector<int>& notes, int gapSamples)
    {
        for (auto note : notes)
        {
            bank.noteOn (note, 0.8f, Articulation::sustain);
            renderBank (bank, gapSamples);
        }
    }

    int fretOf (int stringIndex) const { return bank.voices[(size_t)stringIndex].note.fret; }

    StringBank bank;
    uint64_t time = 0;
};

int shifts (const std::vector<int>& positions)
{
    auto count = 0;
    for (size_t i = 1; i < positions.size(); ++i)
        count += positions[i] != positions[i - 1] && positions[i - 1] != 0 ? 1 : 0;
    return count;
}
} // namespace

TEST (GuitaristPlacement, MelodiesStayInOnePosition)
{
    const struct
    {
        const char* what;
        std::vector<int> notes;
    } melodies[] {
        { "E G A B C B A G E", { 64, 67, 69, 71, 72, 71, 69, 67, 64 } },
        { "C major scale from C3", { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67 } },
        { "C major scale from C4 and back", { 60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60 } },
    };
    for (const auto& m : melodies)
    {
        Guitarist g;
        const auto positions = g.melody (m.notes);
        std::string tab;
        for (uint64_t i = 0; i < g.bank.placements.finishedCount(); ++i)
            if (const auto* n = g.bank.placements.finished (i))
                tab += std::to_string (stringCount - n->stringIndex) + ":" + std::to_string (n->startFret) + " ";
        EXPECT_LE (shifts (positions), 1) << m.what << ": " << tab;

        // Every note was played, each on a string from its open note up, within five frets of each other.
        const auto& log = g.bank.placements;
        ASSERT_EQ (log.finishedCount(), m.notes.size()) << m.what;
        auto lowest = 99, highest = 0;
        for (uint64_t i = 0; i < log.finishedCount(); ++i)
        {
            const auto* n = log.finished (i);
            ASSERT_NE (n, nullptr);
            EXPECT_EQ (n->note, m.notes[(size_t)i]);
            EXPECT_GE (n->startFret, 0) << m.what;
            if (n->startFret > 0)
            {
                lowest = std::min (lowest, n->startFret);
                highest = std::max (highest, n->startFret);
            }
        }
        if (shifts (positions) == 0)
            EXPECT_LE (highest - lowest, FrettingHand::reachFrets) << m.what << ": " << tab;
    }

    // Note by note, the same tune zigzags across the neck.
    StringBank byNote;
    byNote.prepare (rate);
    std::vector<int> strings;
    for (auto note : { 64, 67, 69, 71, 72 })
    {
        strings.push_back (byNote.noteOn (note, 0.8f, Articulation::sustain));
        renderBank (byNote, 1000);
        byNote.noteOff (note, true);
    }
    EXPECT_NE (strings[0], strings[1]);
    EXPECT_NE (strings[1], strings[2]);
}

TEST (GuitaristPlacement, ChordsSoundWholeInAnyArrivalOrder)
{
    // Common shapes as a keyboard sends them, three to six notes.
    const std::vector<std::vector<int>> chords {
        { 40, 47, 52, 55, 59, 64 }, // E minor
        { 48, 52, 55, 60, 64 },     // C
        { 43, 47, 50, 55, 59, 67 }, // G
        { 45, 52, 57, 60, 64 },     // A minor
        { 50, 57, 62, 66 },         // D
        { 41, 48, 53, 57, 60, 65 }, // F barre
        { 47, 54, 59, 62, 66 },     // B minor barre
        { 60, 64, 67 },             // C triad in the middle
        { 72, 76, 79 },             // and high
        { 71, 74, 78 },             // B minor triad high
        { 52, 55, 59, 62 },         // E minor seventh
        { 45, 52, 57 },             // A power chord
    };
    for (const auto& chord : chords)
        for (const auto startPosition : { 0, 7 })
        {
            auto order = chord;
            std::sort (order.begin(), order.end());
            do
            {
                Guitarist g;
                if (startPosition > 0)
                {
                    g.bank.noteOn (64 + startPosition, 0.8f, Articulation::sustain); // the hand sits at the seventh fret
                    g.bank.noteOff (64 + startPosition, true);
                }
                g.bank.placements.setTime (1000);
                const auto strings = g.chord (order);
                std::string label;
                for (auto n : order)
                    label += std::to_string (n) + " ";

                auto lowest = 99, highest = 0;
                for (size_t i = 0; i < order.size(); ++i)
                {
                    const auto s = strings[i];
                    ASSERT_GE (s, 0) << label;
                    EXPECT_EQ (g.bank.voices[(size_t)s].note.number, order[i]) << label;
                    EXPECT_TRUE (g.bank.voices[(size_t)s].note.keyHeld) << label;
                    for (size_t j = 0; j < order.size(); ++j)
                        if (order[j] > order[i])
                            EXPECT_GT (strings[j], s) << "pitch order: " << label;
                    const auto fret = g.fretOf (s);
                    EXPECT_GE (fret, 0) << label;
                    if (fret > 0)
                    {
                        lowest = std::min (lowest, fret);
                        highest = std::max (highest, fret);
                    }
                }
                EXPECT_LE (highest - lowest, FrettingHand::reachFrets) << label;
            } while (std::next_permutation (order.begin(), order.end()));
        }
}

TEST (GuitaristPlacement, ALiveChordsNotesArrivingMillisecondsApartSoundWhole)
{
    const std::vector<std::vector<int>> chords {
        { 40, 47, 52, 55, 59, 64 }, // E minor
        { 48, 52, 55, 60, 64 },     // C
        { 72, 76, 79 },             // C high
        { 50, 57, 62, 66 },         // D
    };
    for (const auto& chord : chords)
    {
        auto order = chord;
        std::sort (order.begin(), order.end());
        do
        {
            Guitarist g;
            g.liveChord (order, 240); // 5 ms apart: the whole chord within 30 ms
            std::string label;
            for (auto n : order)
                label += std::to_string (n) + " ";
            auto lastString = -1;
            for (auto note : chord) // ascending: each on a higher string than the one before
            {
                auto s = -1;
                for (int k = 0; k < stringCount; ++k)
                    if (g.bank.voices[(size_t)k].note.active && g.bank.voices[(size_t)k].note.keyHeld && g.bank.voices[(size_t)k].note.number == note)
                        s = k;
                ASSERT_GT (s, lastString) << label;
                EXPECT_GE (g.fretOf (s), 0) << label;
                lastString = s;
            }
        } while (std::next_permutation (order.begin(), order.end()));
    }
}

TEST (GuitaristPlacement, TheExamplesOfAKeyboardPlayerFindTheirStrings)
{
    // E minor sent high to low: the open chord, nothing let down.
    Guitarist em;
    em.chord ({ 64, 59, 55, 52, 47, 40 });
    for (int s = 0; s < stringCount; ++s)
        EXPECT_EQ (em.fretOf (s), (std::array<int, 6> { 0, 2, 2, 0, 0, 0 })[(size_t)s]) << s;

    // A high triad: three strings, none cut off by the next.
    Guitarist triad;
    const auto strings = triad.chord ({ 72, 76, 79 });
    EXPECT_LT (strings[0], strings[1]);
    EXPECT_LT (strings[1], strings[2]);

    // With every string held a new note takes a held string rather than let one down.
    Guitarist full;
    full.chord ({ 40, 45, 50, 55, 59, 64 });
    const auto s = full.bank.noteOn (47, 0.8f, Articulation::sustain);
    ASSERT_GE (s, 0);
    EXPECT_GE (full.fretOf (s), 0);

    // A note below every string's open note but the lowest: the low string, let down.
    Guitarist low;
    EXPECT_EQ (low.bank.noteOn (36, 0.8f, Articulation::sustain), 0);
    EXPECT_EQ (low.fretOf (0), -4);
    // Even when the low string is held: no other string is let down.
    EXPECT_EQ (low.bank.noteOn (38, 0.8f, Articulation::sustain), 0);
    EXPECT_EQ (low.fretOf (0), -2);
}

TEST (GuitaristPlacement, RepeatedNotesAndLegatoKeepPlaying)
{
    // One key struck again and again: every stroke is played, on one string.
    Guitarist g;
    std::vector<int> strings;
    for (int k = 0; k < 6; ++k)
    {
        g.bank.placements.setTime ((uint64_t)k * 4800);
        strings.push_back (g.bank.noteOn (62, 0.8f, Articulation::sustain));
        renderBank (g.bank, 4000);
        g.bank.placements.setTime ((uint64_t)k * 4800 + 4000);
        g.bank.noteOff (62, true);
        renderBank (g.bank, 800);
    }
    EXPECT_EQ (g.bank.placements.finishedCount(), 6u);
    EXPECT_TRUE (std::all_of (strings.begin(), strings.end(), [&] (int s) { return s == strings[0] && s >= 0; }));

    // A unison in a chord sounds on two strings.
    Guitarist unison;
    const auto two = unison.chord ({ 64, 64 });
    EXPECT_NE (two[0], two[1]);
    EXPECT_GE (two[0], 0);
    EXPECT_GE (two[1], 0);

    // Legato Slide glides the string the hand holds, and the hand goes with it.
    Guitarist legato;
    const auto first = legato.bank.noteOn (60, 0.8f, Articulation::sustain);
    const auto second = legato.bank.noteOn (62, 0.8f, Articulation::legatoSlide);
    EXPECT_EQ (second, first);
    EXPECT_EQ (legato.bank.voices[(size_t)first].note.number, 62);
    const auto far = legato.bank.noteOn (first == 3 ? 67 : 69, 0.8f, Articulation::legatoSlide);
    EXPECT_EQ (far, first);
    EXPECT_GE (legato.bank.frettingHand().position() + FrettingHand::reachFrets, legato.fretOf (first));
}
} // namespace dunmere

namespace dunmere
{
TEST (FingeringPlan, KnowingTheWholePieceTheHandNeedNotShift)
{
    // C4 and C5 in turn, then an A minor chord: played live the hand first
    // takes C4 at the first fret and must shift for C5; planned, the whole
    // piece sits at the fifth fret.
    const std::vector<int> tune { 60, 72, 60, 72, 64, 67 };
    std::vector<PlannedNote> notes;
    for (size_t i = 0; i < tune.size(); ++i)
        notes.push_back ({ (uint64_t)i * 24000, tune[i], -1 });
    for (auto note : { 57, 60, 64 })
        notes.push_back ({ 200000, note, -1 });

    FrettingHand::StringSetups setups {};
    for (int s = 0; s < stringCount; ++s)
        setups[(size_t)s] = StringSetup::standard (s);
    planFingering (notes, setups);

    auto lowest = 99, highest = 0;
    for (const auto& n : notes)
    {
        ASSERT_GE (n.stringIndex, 0) << n.note;
        const auto fret = n.note - setups[(size_t)n.stringIndex].openNote();
        EXPECT_GE (fret, 0) << n.note;
        if (fret > 0)
        {
            lowest = std::min (lowest, fret);
            highest = std::max (highest, fret);
        }
    }
    EXPECT_LE (highest - lowest, FrettingHand::reachFrets);
    EXPECT_LT (notes[6].stringIndex, notes[7].stringIndex); // the chord keeps its pitch order
    EXPECT_LT (notes[7].stringIndex, notes[8].stringIndex);

    // The bank plays what was planned.
    Guitarist live;
    live.bank.setPlannedFingering (notes.data(), notes.size());
    for (const auto& n : notes)
    {
        live.bank.placements.setTime (n.onsetSample);
        EXPECT_EQ (live.bank.noteOn (n.note, 0.8f, Articulation::sustain), n.stringIndex) << n.note;
    }

    // Unplanned, live, the hand shifts.
    Guitarist unplanned;
    const auto positions = unplanned.melody (tune);
    EXPECT_GE (shifts (positions), 1);
}
} // namespace dunmere
