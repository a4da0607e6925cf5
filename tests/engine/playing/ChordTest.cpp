#include "engine/playing/Chord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dunmere
{
namespace
{
std::string nameOf (const std::vector<int>& notes) { return Chord::recognise (notes.data(), (int)notes.size()).name().data(); }
} // namespace

TEST (Chord, HeldNotesAreNamedByRootQualityAndBass)
{
    const struct
    {
        std::vector<int> notes;
        const char* name;
    } cases[] {
        { { 48, 52, 55 }, "C" },
        { { 60, 55, 52, 48 }, "C" }, // any order, doublings
        { { 45, 48, 52 }, "Am" },
        { { 40, 44, 47, 50 }, "E7" },
        { { 48, 52, 58 }, "C7" }, // the fifth left out
        { { 48, 52, 55, 59 }, "Cmaj7" },
        { { 45, 48, 52, 55 }, "Am7" },
        { { 50, 52, 57 }, "Dsus2" },
        { { 50, 55, 57 }, "Dsus4" },
        { { 47, 50, 53 }, "Bdim" },
        { { 48, 52, 56 }, "Caug" },
        { { 48, 52, 55, 62 }, "Cadd9" },
        { { 40, 47 }, "E5" },
        { { 46, 50, 53 }, "Bb" },
        { { 51, 54, 58 }, "Ebm" },
        { { 42, 45, 49 }, "F#m" },
        { { 52, 55, 60 }, "C/E" },  // first inversion
        { { 43, 48, 52 }, "C/G" },  // second inversion
        { { 42, 50, 57 }, "D/F#" }, // the fifth left out over the third
        { { 50, 55, 59, 64 }, "Em7/D" },
        { { 42, 48, 52, 55 }, "C/F#" }, // a bass outside the chord
        { { 55, 59, 62, 65, 69 }, "" }, // five pitch classes: no name
        { { 48, 52 }, "" },             // a third alone
        { { 60 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nameOf (c.notes), c.name) << c.notes.front();
}

TEST (Chord, NamesAreSpelledAsMusiciansSpellThem)
{
    const struct
    {
        std::vector<int> notes;
        const char* name;
    } cases[] {
        { { 44, 52, 59 }, "E/G#" }, // the third of E is G sharp
        { { 44, 47, 51 }, "G#m" },  // the relative minor of B, in E major
        { { 44, 48, 51 }, "Ab" },   // major on the same key: A flat
        { { 48, 51, 56 }, "Ab/C" }, // and its third
        { { 42, 46, 49 }, "F#" },         { { 46, 49, 54, 58 }, "F#/A#" }, { { 46, 50, 53 }, "Bb" },
        { { 44, 46, 50, 53 }, "Bb7/Ab" }, // the seventh of B flat is A flat
        { { 51, 55, 58 }, "Eb" },         { { 54, 58, 63 }, "Ebm/Gb" },    { { 51, 55, 60 }, "Cm/Eb" },
        { { 49, 52, 56 }, "C#m" },        { { 51, 54, 57, 59 }, "B7/D#" }, { { 42, 48, 52, 55 }, "C/F#" }, // a bass outside the chord keeps its usual name
    };
    for (const auto& c : cases)
        EXPECT_EQ (nameOf (c.notes), c.name) << c.notes.front();
}

TEST (Chord, PackedFormCarriesEveryChordAndNoChord)
{
    for (int root = 0; root < 12; ++root)
        for (const auto& info : chordQualities)
            for (int bass : { root, (root + 4) % 12 })
            {
                const Chord chord (root, info.quality, bass);
                EXPECT_EQ (Chord::unpacked (chord.packed()), chord) << root << info.suffix;
            }
    EXPECT_FALSE (Chord::unpacked (Chord().packed()).isChord());
    EXPECT_FALSE (Chord::unpacked (-7).isChord());
}
} // namespace dunmere
