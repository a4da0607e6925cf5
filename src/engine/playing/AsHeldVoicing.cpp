#include "engine/playing/AsHeldVoicing.h"

#include <algorithm>
#include <cstdlib>

namespace dunmere
{
namespace
{
// The single-note placement costs of the string bank, so that a held chord
// sits where its notes played one by one would.
constexpr int favouriteFret = 5;
constexpr float costPerFretFromFavourite = 0.12f;
constexpr float costPerFretUp = 0.025f;
constexpr float lowStringSlackCostPerSemitone = 0.16f;
constexpr float handMoveCostPerFret = 0.045f;
constexpr float stretchCostPerFret = 0.1f;
constexpr float leftOutNoteCost = 100.0f; // above any placement: notes are left out only when they must be

constexpr int lowString = 0;

struct Search
{
    const int* notes;
    int count;
    const OpenStringNotes& openNotes;
    const ChordVoicing& previous;

    std::array<int, stringCount> stringOfNote {};
    std::array<int, stringCount> bestStringOfNote {};
    float bestCost = 1e9f;

    // Fret of a note on a string; only the low string may be slackened below
    // its open note, which is how the lowest notes are reached at all.
    bool fits (int note, int s, int& fret) const
    {
        fret = note - openNotes[(size_t)s];
        return note >= lowestPlayableNote && fret <= fretCount && (fret >= 0 || s == lowString);
    }

    float placementCost (int s, int fret) const
    {
        if (fret < 0)
            return (float)-fret * lowStringSlackCostPerSemitone;

        auto cost = (float)std::abs (fret - favouriteFret) * costPerFretFromFavourite + (float)fret * costPerFretUp;
        if (previous.strikes (s))
            cost += (float)std::abs (fret - (previous.noteOn (s) - openNotes[(size_t)s])) * handMoveCostPerFret;
        return cost;
    }

    // Notes in ascending order, each to a free string or left out; the span
    // counts fretted notes only.
    void place (int index, unsigned usedStrings, int lowFret, int highFret, float cost)
    {
        if (cost >= bestCost)
            return;

        if (index == count)
        {
            const auto stretch = highFret >= lowFret ? (float)(highFret - lowFret) * stretchCostPerFret : 0.0f;
            if (cost + stretch < bestCost)
            {
                bestCost = cost + stretch;
                bestStringOfNote = stringOfNote;
            }
            return;
        }

        for (int s = 0; s < stringCount; ++s)
        {
            int fret = 0;
            if ((usedStrings & (1u << s)) != 0 || !fits (notes[index], s, fret))
                continue;

            FretSpan span { lowFret, highFret };
            if (!span.widenTo (fret, heldChordFretSpan))
                continue;
            stringOfNote[(size_t)index] = s;
            place (index + 1, usedStrings | (1u << s), span.lowest, span.highest, cost + placementCost (s, fret));
        }

        stringOfNote[(size_t)index] = -1;
        place (index + 1, usedStrings, lowFret, highFret, cost + leftOutNoteCost);
    }
};
} // namespace

ChordVoicing voiceAsHeld (const int* notes, int count, const OpenStringNotes& openNotes, const ChordVoicing& previous)
{
    // The lowest six distinct notes, kept in ascending order as they come in.
    std::array<int, stringCount> lowest {};
    auto n = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto note = notes[i];
        if (std::find (lowest.begin(), lowest.begin() + n, note) != lowest.begin() + n || (n == stringCount && note > lowest[stringCount - 1]))
            continue;

        auto at = n < stringCount ? n++ : stringCount - 1;
        for (; at > 0 && lowest[(size_t)at - 1] > note; --at)
            lowest[(size_t)at] = lowest[(size_t)at - 1];
        lowest[(size_t)at] = note;
    }

    Search search { lowest.data(), n, openNotes, previous };
    search.bestStringOfNote.fill (-1);
    search.place (0, 0u, fretCount + 1, 0, 0.0f);

    ChordVoicing voicing;
    for (int i = 0; i < n; ++i)
        voicing.setNote (search.bestStringOfNote[(size_t)i], lowest[(size_t)i]);
    return voicing;
}
} // namespace dunmere
