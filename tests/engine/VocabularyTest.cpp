/*
 * Guards the tables that give meaning to keys and saved choices: which notes are keyswitches, what
 * each one selects, how entries and notes are named, and in which order entries stand.
 * Descriptions lead from an entry to its note and keyswitchFor leads back, so the tests walk the
 * tables and check both directions against each other. Expected notes and names are written out as
 * literals, so a change to a table shows up as a failure here.
 */
#include "engine/Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace dunmere
{
namespace
{
// Users' MIDI files and controllers play these keys: they never move.
TEST (Vocabulary, KeyswitchNotesAreTheLowestTwoOctavesKeys)
{
    // The gaps count as much as the members: 15 to 17 and 20 to 23 must not be keyswitches.
    // Scanning all 128 notes catches an extra key as well as a lost one.
    const std::set<int> expected { 12, 13, 14, 18, 19, 24, 25, 26, 27, 28, 29, 30, 31, 32 };
    std::set<int> found;
    for (int note = 0; note < 128; ++note)
        if (isKeyswitch (note))
            found.insert (note);
    EXPECT_EQ (found, expected);

    EXPECT_EQ (lowestKeyswitchNote, 12);
    EXPECT_EQ (highestKeyswitchNote, 32);
}

// Each keyswitch note leads back to the entry that names it, and articulation
// n is chosen by note 24 + n, as the parameter counts them.
TEST (Vocabulary, EveryKeyswitchFindsItsOwnEntry)
{
    for (int i = 0; i < Pickup::count; ++i)
    {
        // A round trip: from the entry to its note, and from the note back to the role and index.
        // Two entries sharing a note would fail for at least one of them.
        const auto keyswitch = keyswitchFor (describe ((Pickup::Index)i).keyswitchNote);
        EXPECT_EQ (keyswitch.role, Keyswitch::Role::pickup) << "pickup " << i;
        EXPECT_EQ (keyswitch.pickup(), i);
    }

    for (const auto kind : { PickScrapeKind::shortScrape, PickScrapeKind::longScrape })
    {
        const auto keyswitch = keyswitchFor (describe (kind).keyswitchNote);
        EXPECT_EQ (keyswitch.role, Keyswitch::Role::pickScrape);
        EXPECT_EQ (keyswitch.pickScrapeKind(), kind);
    }

    for (int i = 0; i < Articulation::count; ++i)
    {
        const auto& articulation = describe ((Articulation::Index)i);
        EXPECT_EQ (articulation.keyswitchNote, 24 + i) << articulation.name;
        const auto keyswitch = keyswitchFor (articulation.keyswitchNote);
        EXPECT_EQ (keyswitch.role, Keyswitch::Role::articulation) << articulation.name;
        EXPECT_EQ (keyswitch.articulation(), i) << articulation.name;
    }

    // Note 15 lies in a gap between keyswitches, and 33 is the first note above the highest one,
    // where the playable range begins.
    EXPECT_EQ (keyswitchFor (15).role, Keyswitch::Role::none);
    EXPECT_EQ (keyswitchFor (33).role, Keyswitch::Role::none);
}

// Only Slide Down's key acts on the sounding string instead of choosing.
TEST (Vocabulary, OnlySlideDownsKeyPlaysAGesture)
{
    for (int i = 0; i < Articulation::count; ++i)
    {
        const auto expected = i == Articulation::slideDown ? KeyswitchAction::slideOffLatestString : KeyswitchAction::selectArticulation;
        EXPECT_EQ (describe ((Articulation::Index)i).keyswitchAction, expected) << describe ((Articulation::Index)i).name;
    }
}

// Every entry has the name its parameter choice shows.
TEST (Vocabulary, EveryEntryHasItsName)
{
    // The null test comes first, since reading the first character of a null pointer would be
    // undefined.
    const auto filled = [] (const char* text) { return text != nullptr && text[0] != '\0'; };

    for (const auto& pickup : pickupDescriptions)
        EXPECT_TRUE (filled (pickup.name)) << pickup.keyswitchNote;
    for (const auto& articulation : articulationDescriptions)
        EXPECT_TRUE (filled (articulation.name)) << articulation.keyswitchNote;
    for (const auto& tuning : tuningDescriptions)
        EXPECT_TRUE (filled (tuning.name));
    for (const auto& mode : midiInputModeDescriptions)
        EXPECT_TRUE (filled (mode.name));
    for (const auto& key : strumKeyDescriptions)
        EXPECT_TRUE (filled (key.name)) << key.note;
}

TEST (Vocabulary, KeyNamesCountMiddleCAsC3)
{
    struct Case
    {
        int note;
        const char* name;
    };
    // The octave is the note divided by 12, less 2: 60 / 12 - 2 = 3 gives C3. For 127 the quotient
    // is 10 and the remainder 7, which gives G8.
    for (const auto c : { Case { 0, "C-2" },
                          Case { 12, "C-1" },
                          Case { 13, "C#-1" },
                          Case { 19, "G-1" },
                          Case { 24, "C0" },
                          Case { 30, "F#0" },
                          Case { 32, "G#0" },
                          Case { 33, "A0" },
                          Case { 60, "C3" },
                          Case { 127, "G8" } })
        EXPECT_EQ (keyName (c.note), c.name) << c.note;

    // Every {key} in the text is replaced, not just the first, and a text without one comes back
    // unchanged.
    EXPECT_EQ (withKeyName ("Press {key}, then {key}.", 25), "Press C#0, then C#0.");
    EXPECT_EQ (withKeyName ("no key here", 25), "no key here");
}

TEST (Vocabulary, PitchBendRangesReadAsSemitones)
{
    // The argument is an index into the table of ranges, not a number of semitones: index 6 stands
    // for 24. A range of one takes the singular.
    EXPECT_EQ (pitchBendRangeName (0), "+/- 1 semitone");
    EXPECT_EQ (pitchBendRangeName (1), "+/- 2 semitones");
    EXPECT_EQ (pitchBendRangeName (6), "+/- 24 semitones");
    EXPECT_EQ (pitchBendRangesSemitones[(size_t)defaultPitchBendRangeIndex], 2);
}

// Saved states, sessions and MIDI files keep choices as indices: an entry may
// be added at the end of a table, never moved.
TEST (Vocabulary, SavedIndicesKeepTheirMeaning)
{
    using Names = std::vector<std::string>;
    // Generic, because the tables hold different entry types that share a name member. Copying
    // into std::string makes the comparison go by text and not by pointer.
    const auto namesOf = [] (const auto& table)
    {
        Names names;
        for (const auto& entry : table)
            names.emplace_back (entry.name);
        return names;
    };
    // Entries added at the end pass; a moved, renamed or removed one fails. The size is checked
    // first because std::equal reads as many names as are expected and would run past a shorter
    // table.
    const auto startsWith = [] (const auto& names, const auto& expected)
    { return names.size() >= expected.size() && std::equal (expected.begin(), expected.end(), names.begin()); };

    EXPECT_TRUE (startsWith (namesOf (pickupDescriptions), Names { "Bridge", "Both", "Neck" }));
    EXPECT_TRUE (startsWith (
        namesOf (articulationDescriptions),
        Names { "Sustain", "Palm Mute", "Dead Note", "Natural Harmonics", "Pinch Harmonics", "Slide Up", "Slide Down", "Vibrato", "Legato Slide" }));
    EXPECT_TRUE (startsWith (namesOf (midiInputModeDescriptions), Names { "Keyboard", "String per channel", "MPE" }));
    EXPECT_TRUE (startsWith (namesOf (tuningDescriptions), Names { "Standard", "Half step down", "Drop D", "Drop C#", "Open G", "Open D", "DADGAD" }));
    // This table holds the names themselves, not entries with a name member, so it is copied
    // directly without namesOf.
    EXPECT_TRUE (startsWith (Names (chordVoicingModeNames.begin(), chordVoicingModeNames.end()), Names { "As held", "Guitar chord" }));
    // Here the numbers are what must keep their places, because the saved choice is the index:
    // index 1 has to go on meaning 2 semitones.
    EXPECT_TRUE (startsWith (pitchBendRangesSemitones, std::array { 1, 2, 3, 5, 7, 12, 24 }));
}
} // namespace
} // namespace dunmere
