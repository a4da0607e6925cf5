#include "engine/playing/AsHeldVoicing.h"
#include "engine/playing/GuitarChordVoicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dunmere
{
namespace
{
constexpr OpenStringNotes standardTuning { 40, 45, 50, 55, 59, 64 };
constexpr OpenStringNotes dropDTuning { 38, 45, 50, 55, 59, 64 };
constexpr OpenStringNotes openGTuning { 38, 43, 50, 55, 59, 62 };

// A voicing as a chord chart writes it, low string first: "x32010".
std::string chartOf (const ChordVoicing& voicing, const OpenStringNotes& open)
{
    std::string chart;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto fret = voicing.noteOn (s) - open[(size_t)s];
        chart += !voicing.strikes (s) ? "x" : fret < 10 ? std::to_string (fret) : "(" + std::to_string (fret) + ")";
    }
    return chart;
}

ChordVoicing guitarChordOf (const std::vector<int>& held, const OpenStringNotes& open, int previousPosition = 0)
{
    return voiceGuitarChord (Chord::recognise (held.data(), (int)held.size()), open, previousPosition);
}

int fretSpan (const ChordVoicing& voicing, const OpenStringNotes& open)
{
    auto low = 99, high = -1;
    for (int s = 0; s < stringCount; ++s)
        if (const auto fret = voicing.noteOn (s) - open[(size_t)s]; voicing.strikes (s) && fret > 0)
        {
            low = std::min (low, fret);
            high = std::max (high, fret);
        }
    return high < 0 ? 0 : high - low;
}
} // namespace

TEST (GuitarChordVoicing, CommonChordsGetTheirFamiliarShapes)
{
    const struct
    {
        std::vector<int> held;
        const OpenStringNotes& tuning;
        const char* name;
        const char* chart;
    } cases[] {
        { { 48, 52, 55 }, standardTuning, "C", "x32010" },
        { { 43, 47, 50 }, standardTuning, "G", "320003" },
        { { 50, 54, 57 }, standardTuning, "D", "xx0232" },
        { { 45, 48, 52 }, standardTuning, "Am", "x02210" },
        { { 40, 44, 47, 50 }, standardTuning, "E7", "020100" },
        { { 41, 45, 48 }, standardTuning, "F", "133211" },
        { { 47, 50, 54 }, standardTuning, "Bm", "x24432" },
        { { 38, 45, 50, 54 }, dropDTuning, "D", "000232" },
        // Held high on the keyboard: the same chord, the same shape.
        { { 60, 64, 67 }, standardTuning, "C", "x32010" },
        { { 55, 60, 64 }, standardTuning, "C/G", "332010" },
    };
    for (const auto& c : cases)
    {
        const auto chord = Chord::recognise (c.held.data(), (int)c.held.size());
        EXPECT_STREQ (chord.name().data(), c.name);
        EXPECT_EQ (chartOf (voiceGuitarChord (chord, c.tuning, 0), c.tuning), c.chart) << c.name;
    }
}

TEST (GuitarChordVoicing, TheHandStaysNearThePreviousChord)
{
    // After a chord at the fifth fret, A and D are barred there instead of open.
    EXPECT_EQ (chartOf (guitarChordOf ({ 45, 49, 52 }, standardTuning, 5), standardTuning), "577655");
    EXPECT_EQ (chartOf (guitarChordOf ({ 50, 54, 57 }, standardTuning, 5), standardTuning), "x57775");
    EXPECT_EQ (chartOf (guitarChordOf ({ 45, 49, 52 }, standardTuning, 0), standardTuning), "x02220");
}

TEST (GuitarChordVoicing, EveryChordInEveryTuningIsAPlayableShapeOfItsNotes)
{
    for (const auto* tuning : { &standardTuning, &dropDTuning, &openGTuning })
        for (int root = 0; root < 12; ++root)
            for (const auto& info : chordQualities)
                for (int bassInterval : { 0, (int)info.intervals[1] })
                {
                    const Chord chord (root, info.quality, root + bassInterval);
                    const auto voicing = voiceGuitarChord (chord, *tuning, 0);
                    const auto label = std::string (chord.name().data()) + " on " + chartOf (voicing, *tuning);
                    ASSERT_GE (voicing.struckCount(), info.quality == ChordQuality::power ? fewestPowerChordStrings : fewestChordStrings) << label;

                    auto lowest = -1, present = 0;
                    for (int s = 0; s < stringCount; ++s)
                    {
                        if (!voicing.strikes (s))
                        {
                            EXPECT_TRUE (lowest < 0 || s == stringCount - 1 || !voicing.strikes (s + 1)) << "a gap inside the strum: " << label;
                            continue;
                        }
                        const auto note = voicing.noteOn (s);
                        EXPECT_TRUE (chord.isChordTone (note % 12)) << label;
                        EXPECT_LE (note - (*tuning)[(size_t)s], highestChordFret) << label;
                        EXPECT_GE (note, (*tuning)[(size_t)s]) << label;
                        if (lowest < 0)
                        {
                            lowest = note;
                            EXPECT_EQ (note % 12, chord.bassPitchClass()) << label;
                        }
                        EXPECT_GE (note, lowest) << "the bass is the lowest note: " << label;
                        present |= 1 << (note % 12);
                    }
                    EXPECT_LE (fretSpan (voicing, *tuning), guitarChordFretSpan) << label;
                    const auto withoutFifth = chord.pitchClassMask() & ~(info.fifthMayBeLeftOut ? 1 << ((root + perfectFifth) % 12) : 0);
                    EXPECT_EQ (present & withoutFifth, withoutFifth) << "every chord tone sounds: " << label;
                }
}

TEST (GuitarChordVoicing, ShapesComeFromTheGripsGuitaristsUseAndFollowTheHand)
{
    const struct
    {
        std::vector<int> held;
        int previousPosition;
        const char* chart;
    } cases[] {
        // Barre forms on the E shape where no open chord exists.
        { { 44, 48, 51 }, 0, "466544" },     // Ab
        { { 44, 47, 51 }, 0, "466444" },     // G#m
        { { 44, 48, 51, 54 }, 0, "464544" }, // Ab7
        { { 44, 48, 51, 55 }, 0, "465544" }, // Abmaj7
        { { 44, 46, 51 }, 0, "xx6896" },     // Absus2 on the D shape
        { { 51, 55, 58 }, 0, "xx1343" },     // Eb on the D shape
        { { 41, 45, 48, 52 }, 0, "xx3210" }, // Fmaj7, open
        { { 48, 51, 55 }, 0, "x35543" },     // Cm on the A shape
        { { 43, 46, 50 }, 0, "355333" },     // Gm on the E shape
        { { 47, 50, 55 }, 0, "x20003" },     // G/B: the open G from its B
        { { 55, 60, 64 }, 0, "332010" },     // C/G: the open C with its G added below
        { { 46, 50, 53 }, 5, "688766" },     // Bb after a chord at the fifth fret
        { { 48, 52, 55 }, 5, "x35553" },     // C after D at x57775
        { { 43, 50 }, 0, "355xxx" },         // G5 from the held G2
        { { 45, 52 }, 0, "x022xx" },         // A5
    };
    for (const auto& c : cases)
    {
        const auto chord = Chord::recognise (c.held.data(), (int)c.held.size());
        EXPECT_EQ (chartOf (voiceGuitarChord (chord, standardTuning, c.previousPosition, c.held.front()), standardTuning), c.chart) << chord.name().data();
    }

    // A power chord is root, fifth and octave up from the held bass wherever it is held.
    for (const auto bass : { 40, 43, 45, 47, 50, 52, 55 })
    {
        const std::vector<int> held { bass, bass + 7 };
        const auto voicing = voiceGuitarChord (Chord::recognise (held.data(), 2), standardTuning, 0, bass);
        std::vector<int> sounding;
        for (int s = 0; s < stringCount; ++s)
            if (voicing.strikes (s))
                sounding.push_back (voicing.noteOn (s));
        EXPECT_EQ (sounding, (std::vector<int> { bass, bass + 7, bass + 12 })) << bass;
    }
}

TEST (GuitarChordVoicing, EveryShapeIsHeldByFourFingersWithinFourFrets)
{
    for (const auto* tuning : { &standardTuning, &dropDTuning, &openGTuning })
        for (int root = 0; root < 12; ++root)
            for (const auto& info : chordQualities)
                for (int bassInterval : { 0, (int)info.intervals[1] })
                    for (int previous : { 0, 5, 10 })
                    {
                        const Chord chord (root, info.quality, root + bassInterval);
                        const auto voicing = voiceGuitarChord (chord, *tuning, previous);
                        ShapeFrets frets {};
                        for (int s = 0; s < stringCount; ++s)
                            frets[(size_t)s] = voicing.strikes (s) ? voicing.noteOn (s) - (*tuning)[(size_t)s] : unstruckFret;
                        EXPECT_LE (fingeringOf (frets).fingers, fretFingers) << chord.name().data() << " on " << chartOf (voicing, *tuning);
                        EXPECT_LE (fretSpan (voicing, *tuning), guitarChordFretSpan) << chord.name().data();
                    }
}

TEST (AsHeldVoicing, EveryHeldNoteGetsAStringOfItsOwnWithinAHandSpan)
{
    // Chords as a keyboard player holds them: close and open voicings, octaves, clusters.
    const std::vector<std::vector<int>> chords {
        { 48, 52, 55 },         { 40, 47, 52, 56, 59, 64 },
        { 45, 52, 57, 60, 64 }, { 43, 50, 55, 59, 62, 67 },
        { 60, 64, 67, 71 },     { 52, 53, 55 },
        { 36, 48, 55 },         { 62, 65, 69, 72 },
        { 41, 53, 57, 60, 65 }, { 57, 58, 59 },
        { 70, 74, 77, 81 },     { 40, 45, 50, 55, 59, 64 },
    };
    for (const auto* tuning : { &standardTuning, &dropDTuning })
        for (const auto& held : chords)
        {
            const auto voicing = voiceAsHeld (held.data(), (int)held.size(), *tuning, {});
            const auto label = std::to_string (held.front()) + "... on " + chartOf (voicing, *tuning);
            std::vector<int> sounding;
            for (int s = 0; s < stringCount; ++s)
                if (voicing.strikes (s))
                    sounding.push_back (voicing.noteOn (s));
            std::sort (sounding.begin(), sounding.end());
            auto sortedHeld = held;
            std::sort (sortedHeld.begin(), sortedHeld.end());
            EXPECT_EQ (sounding, sortedHeld) << label;
            EXPECT_LE (fretSpan (voicing, *tuning), heldChordFretSpan) << label;
        }
}

TEST (AsHeldVoicing, PlacesChordsWhereSingleNotesWouldGoAndLeavesOutWhatNoHandReaches)
{
    // The open E chord a guitarist knows, held as its six notes.
    EXPECT_EQ (chartOf (voiceAsHeld (std::vector<int> { 40, 47, 52, 56, 59, 64 }.data(), 6, standardTuning, {}), standardTuning), "022100");

    // Seven notes: the six lowest are placed.
    const std::vector<int> seven { 40, 45, 50, 55, 59, 64, 69 };
    EXPECT_EQ (chartOf (voiceAsHeld (seven.data(), 7, standardTuning, {}), standardTuning), "000000");

    // Notes no hand shape holds together: as many as fit are placed.
    const struct
    {
        std::vector<int> held;
        int placed;
    } crowded[] {
        { { 84, 86 }, 1 },             // only the high E reaches either
        { { 36, 43 }, 1 },             // only the low E, slackened for 36, reaches either
        { { 52, 53, 55, 57 }, 3 },     // a cluster needs a string per note and a hand too wide
        { { 62, 65, 69, 72, 76 }, 4 }, // spread wider than four frets
    };
    for (const auto& c : crowded)
    {
        const auto voicing = voiceAsHeld (c.held.data(), (int)c.held.size(), standardTuning, {});
        EXPECT_EQ (voicing.struckCount(), c.placed) << c.held.front();
        EXPECT_LE (fretSpan (voicing, standardTuning), heldChordFretSpan);
    }

    // Notes below the low E are reached only by slackening it.
    const std::vector<int> low { 36, 45, 52 };
    EXPECT_EQ (voiceAsHeld (low.data(), 3, standardTuning, {}).noteOn (0), 36);
}

TEST (AsHeldVoicing, BetweenTwoEqualPlacesTheHandStaysWhereThePreviousChordWas)
{
    // A and D fit about equally well at the seventh fret and in the open position.
    const std::vector<int> held { 57, 62 };
    ChordVoicing seventhFret, openPosition;
    seventhFret.setNote (2, 57);
    seventhFret.setNote (3, 62);
    openPosition.setNote (3, 57);
    openPosition.setNote (4, 62);
    EXPECT_EQ (voiceAsHeld (held.data(), 2, standardTuning, seventhFret), seventhFret);
    EXPECT_EQ (voiceAsHeld (held.data(), 2, standardTuning, openPosition), openPosition);
}

TEST (AsHeldVoicing, HeldChordsGetTheShapeOfLeastCostAGuitaristHolds)
{
    const struct
    {
        std::vector<int> held;
        const char* chart;
    } cases[] {
        { { 48, 52, 55, 60, 64 }, "x32010" }, // C
        { { 45, 52, 57, 60, 64 }, "x02210" }, // Am
        { { 50, 57, 62, 66 }, "xx0232" },     // D: no string skipped inside the strum
        { { 64, 60, 55, 52, 48 }, "x32010" }, // any order
        { { 43, 47, 50, 55, 59, 67 }, "320003" }, { { 40, 47, 52, 55, 59, 64 }, "022000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chartOf (voiceAsHeld (c.held.data(), (int)c.held.size(), standardTuning, {}), standardTuning), c.chart) << c.chart;
}

TEST (AsHeldVoicing, KeepsTheBassAndEveryNoteSixStringsCanHoldInPitchOrder)
{
    // More notes than strings: the lowest always sounds.
    const std::vector<std::vector<int>> crowded {
        { 40, 45, 50, 55, 59, 64, 69, 71 },
        { 36, 48, 52, 55, 60, 64, 67, 72 },
        { 43, 47, 50, 55, 59, 62, 67, 71 },
    };
    for (const auto& held : crowded)
    {
        const auto voicing = voiceAsHeld (held.data(), (int)held.size(), standardTuning, {});
        EXPECT_EQ (voicing.noteOn (0), held.front()) << chartOf (voicing, standardTuning);
        EXPECT_EQ (voicing.struckCount(), stringCount) << chartOf (voicing, standardTuning);
    }

    // Every three- to six-note subset of the open E chord's notes, and of a
    // G chord's, has a shape with every note on it, higher notes on higher
    // strings, that four fingers hold.
    for (const auto& chord : { std::vector<int> { 40, 47, 52, 56, 59, 64 }, std::vector<int> { 43, 47, 50, 55, 62, 67 } })
        for (unsigned subset = 0; subset < 64u; ++subset)
        {
            std::vector<int> held;
            for (int i = 0; i < 6; ++i)
                if ((subset & (1u << i)) != 0)
                    held.push_back (chord[(size_t)i]);
            if (held.size() < 3)
                continue;
            const auto voicing = voiceAsHeld (held.data(), (int)held.size(), standardTuning, {});
            const auto chart = chartOf (voicing, standardTuning);
            EXPECT_EQ (voicing.struckCount(), (int)held.size()) << chart;
            ShapeFrets frets {};
            auto lastNote = -1;
            for (int s = 0; s < stringCount; ++s)
            {
                frets[(size_t)s] = voicing.strikes (s) ? voicing.noteOn (s) - standardTuning[(size_t)s] : unstruckFret;
                if (voicing.strikes (s))
                {
                    EXPECT_GT (voicing.noteOn (s), lastNote) << chart;
                    lastNote = voicing.noteOn (s);
                }
            }
            EXPECT_LE (fingeringOf (frets).fingers, fretFingers) << chart;
        }
}

TEST (ChordFingering, ABarreTakesOneFingerUnlessAnOpenStringSoundsUnderIt)
{
    const struct
    {
        ShapeFrets frets;
        int fingers;
        bool barre;
    } cases[] {
        { { 1, 3, 3, 2, 1, 1 }, 4, true },                        // F
        { { unstruckFret, 3, 2, 0, 1, 0 }, 3, false },            // C
        { { unstruckFret, 0, 2, 2, 2, unstruckFret }, 1, true },  // A, one finger across the three
        { { unstruckFret, 0, 2, 2, 2, 0 }, 3, false },            // not under a higher string that sounds open
        { { unstruckFret, 1, 0, 1, 1, unstruckFret }, 3, false }, // an open string under the lowest fret: no barre
        { { unstruckFret, 1, 3, 3, 3, 1 }, 4, true },             // Bb
        { { 4, 3, 1, 1, 1, 4 }, 6, false },                       // nor under fingers on both sides
        { { unstruckFret, 0, 0, 0, 0, 0 }, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto fingering = fingeringOf (c.frets);
        EXPECT_EQ (fingering.fingers, c.fingers) << c.frets[1] << c.frets[2] << c.frets[3];
        EXPECT_EQ (fingering.barre, c.barre) << c.frets[1] << c.frets[2] << c.frets[3];
    }
}
} // namespace dunmere
