/*
 * Hands musicXmlOf a short performance built note by note, parses the text it returns and checks
 * the score element by element. The notes go in sorted by onset, together with a tablature setting
 * and a bar list, and come back as one flat list of written notes in document order. Later checks
 * pick notes from that list by position, so the input notes, the expected places and the indexes
 * have to change together. The list points into the parsed document, which must outlive it.
 */
#include "MusicXmlWriter.h"

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
constexpr double rate = 1000.0; // samples are milliseconds

// The note number follows the end fret, not the start fret: string index 3 going from fret 5 to
// fret 7 gets 55 + 7 = 62.
PlacedNote placed (uint64_t onset, uint64_t end, int stringIndex, int startFret, int endFret, int articulation, NoteStart::Index how = NoteStart::picked)
{
    const std::array<int, stringCount> standard { 40, 45, 50, 55, 59, 64 };
    return { onset, end, standard[(size_t)stringIndex] + endFret, stringIndex, startFret, endFret, 0.8f, articulation, how };
}

// What one written note says, read back from the score.
struct WrittenNote
{
    int measure = 0;
    // Numbered as in the score, where 1 is the highest string: string index 0 reads back as 6,
    // index 3 as 3.
    int string = 0;
    int fret = 0;
    int duration = 0;
    bool chord = false;
    // Set when the note continues one begun earlier, so it is not an attack of its own.
    bool tiedIn = false;
    // Borrowed from the parsed score; valid only while that document lives.
    const juce::XmlElement* element = nullptr;
};

// Walks the measures in order. A note element without notations/technical, as a rest would be, is
// passed over, so indexes count fretted notes only.
std::vector<WrittenNote> writtenNotes (const juce::XmlElement& score)
{
    std::vector<WrittenNote> notes;
    for (auto* measure : score.getChildByName ("part")->getChildIterator())
        for (auto* note : measure->getChildWithTagNameIterator ("note"))
            if (auto* technical = note->getChildByName ("notations") != nullptr ? note->getChildByName ("notations")->getChildByName ("technical") : nullptr)
            {
                auto tiedIn = false;
                // A note held on from one side and into the other carries two ties, so a single
                // look at the first would not do.
                for (auto* tie : note->getChildWithTagNameIterator ("tie"))
                    tiedIn = tiedIn || tie->getStringAttribute ("type") == "stop";
                notes.push_back ({ measure->getIntAttribute ("number"),
                                   technical->getChildElementAllSubText ("string", {}).getIntValue(),
                                   technical->getChildElementAllSubText ("fret", {}).getIntValue(),
                                   note->getChildElementAllSubText ("duration", {}).getIntValue(),
                                   note->getChildByName ("chord") != nullptr,
                                   tiedIn,
                                   note });
            }
    return notes;
}

const juce::XmlElement* find (const juce::XmlElement* under, const juce::String& path)
{
    // Once a step is missing the pointer stays null through the remaining names. Each step takes
    // the first child of that name, so "part/measure" means the first bar.
    for (const auto& name : juce::StringArray::fromTokens (path, "/", ""))
        under = under == nullptr ? nullptr : under->getChildByName (name);
    return under;
}
} // namespace

// Two bars of 3/4 at 120 bpm (a sixteenth is 125 ms): a hammer-on and a
// pull-off, a bend and its release, a harmonic, a dead note, palm mutes, a
// down stroke held over the bar line, with Drop D and a capo.
TEST (MusicXmlWriter, NotesCarryTheirPlacesSignsAndTiesOnATablatureStaff)
{
    std::vector<PlacedNote> notes {
        placed (0, 250, 3, 5, 5, Articulation::sustain),
        placed (250, 500, 3, 5, 7, Articulation::sustain, NoteStart::legatoGlide),
        placed (500, 750, 3, 7, 5, Articulation::sustain, NoteStart::legatoGlide),
        placed (750, 1000, 4, 7, 7, Articulation::sustain),
        placed (1000, 1125, 0, 12, 12, Articulation::naturalHarmonics),
        placed (1125, 1250, 0, 0, 0, Articulation::deadNote),
        placed (1250, 1375, 0, 3, 3, Articulation::palmMute),
    };
    // The strings start at 1375, 1380 and so on to 1400 ms, a spread of 25 ms that still rounds to
    // the one sixteenth, 1375 / 125 = 11.
    for (int s = 0; s < stringCount; ++s) // down: the low string first
        notes.push_back (placed (1250 + 125 + (uint64_t)s * 5, 2000, s, 2, 2, Articulation::sustain, NoteStart::strummed));
    notes.erase (notes.begin() + 6); // the palm mute gives way to the stroke's low string
    notes.push_back (placed (1250, 1375, 1, 3, 3, Articulation::palmMute));
    // Moves the palm mute, added last but starting at 1250, ahead of the stroke: it becomes index
    // 6 and the stroke takes 7 to 12.
    std::stable_sort (notes.begin(), notes.end(), [] (const PlacedNote& a, const PlacedNote& b) { return a.onsetSample < b.onsetSample; });

    TablatureSetting setting;
    setting.sampleRate = rate;
    setting.nutNotes = { 38, 45, 50, 55, 59, 64 };
    setting.capoFret = 2;
    // Both wheel moves fall inside the note held from 750 to 1000 ms, so the bend and its release
    // belong to the fourth note.
    setting.wheelSemitones = { { 800, 2.0 }, { 950, 0.0 } };
    // The last number is seconds per quarter note: three of them make 1.5 s, where the second bar
    // begins, and 60 / 0.5 gives the tempo of 120 checked below.
    const std::vector<Bar> bars { { 0.0, 3, 4, 0.5 }, { 1.5, 3, 4, 0.5 } };

    const auto xml = juce::parseXML (musicXmlOf (notes, bars, setting));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "score-partwise");
    EXPECT_EQ (xml->getStringAttribute ("version"), "3.1");

    const auto* attributes = find (xml.get(), "part/measure/attributes");
    ASSERT_NE (attributes, nullptr);
    EXPECT_EQ (find (attributes, "clef/sign")->getAllSubText(), "TAB");
    EXPECT_EQ (find (attributes, "time/beats")->getAllSubText(), "3");
    EXPECT_EQ (find (attributes, "staff-details/capo")->getAllSubText(), "2");
    const auto* lowString = find (attributes, "staff-details/staff-tuning");
    EXPECT_EQ (lowString->getIntAttribute ("line"), 1);
    EXPECT_EQ (lowString->getChildElementAllSubText ("tuning-step", {}) + lowString->getChildElementAllSubText ("tuning-octave", {}), "D2");
    EXPECT_DOUBLE_EQ (find (xml.get(), "part/measure/direction/sound")->getDoubleAttribute ("tempo"), 120.0);

    const auto written = writtenNotes (*xml);
    std::vector<std::pair<int, int>> places;
    for (const auto& n : written)
        if (!n.tiedIn)
            places.emplace_back (n.string, n.fret);
    const std::vector<std::pair<int, int>> expected { { 3, 5 }, { 3, 7 }, { 3, 5 }, { 2, 7 }, { 6, 12 }, { 6, 0 }, { 5, 3 },
                                                      { 6, 2 }, { 5, 2 }, { 4, 2 }, { 3, 2 }, { 2, 2 },  { 1, 2 } };
    EXPECT_EQ (places, expected);

    // Indexes match the sorted input because the 13 attacks all lie in bar 1 and the tied
    // continuations follow in bar 2.
    auto technicalOf = [&] (size_t i) { return find (written[i].element, "notations/technical"); };
    EXPECT_EQ (find (technicalOf (0), "hammer-on")->getStringAttribute ("type"), "start");
    EXPECT_EQ (find (technicalOf (1), "hammer-on")->getStringAttribute ("type"), "stop");
    EXPECT_EQ (find (technicalOf (1), "pull-off")->getStringAttribute ("type"), "start");
    EXPECT_EQ (find (technicalOf (2), "pull-off")->getStringAttribute ("type"), "stop");
    EXPECT_EQ (find (technicalOf (3), "bend/bend-alter")->getAllSubText(), "2");
    EXPECT_NE (find (technicalOf (3), "bend/release"), nullptr);
    EXPECT_NE (find (technicalOf (4), "harmonic/natural"), nullptr);
    EXPECT_EQ (written[5].element->getChildElementAllSubText ("notehead", {}), "x");
    EXPECT_EQ (find (technicalOf (6), "other-technical")->getAllSubText(), "P.M.");

    // The stroke starts on the grid's sixteenth 11 of 12, so each of its
    // notes lasts one sixteenth in bar 1 and is tied into bar 2.
    for (size_t i = 7; i < 13; ++i)
    {
        EXPECT_EQ (written[i].measure, 1);
        EXPECT_EQ (written[i].duration, 1);
        EXPECT_EQ (written[i].chord, i > 7);
        // Low string first means rising pitch, which the score calls "up" although the hand moves
        // down.
        EXPECT_EQ (find (written[i].element, "notations/arpeggiate")->getStringAttribute ("direction"), "up");
        EXPECT_EQ (written[i].element->getChildByAttribute ("type", "start")->getTagName(), "tie");
    }
    auto tiedInto2 = 0;
    for (const auto& n : written)
        tiedInto2 += n.tiedIn && n.measure == 2 ? 1 : 0;
    EXPECT_EQ (tiedInto2, stringCount);
}
} // namespace dunmere
