#include "engine/playing/AsHeldVoicing.h"

#include <algorithm>
#include <cstdlib>

namespace dunmere
{
namespace
{
// What makes one shape better than another, in comparable units.
constexpr float positionCostPerFret = 0.05f;  // chords are held low in the neck, near the open strings
constexpr float fingerCost = 0.1f;            // an open string is easier than a fretted one
constexpr float stretchCostPerFret = 0.1f;    // between the lowest and highest fretted note
constexpr float handMoveCostPerFret = 0.1f;   // from where the previous chord had the hand
constexpr float unstruckInsideCost = 0.5f;    // a string the strum must skip
constexpr float slackCostPerSemitone = 0.16f; // the low string let down, as the bank does it
constexpr float extraFingerCost = 10.0f;      // above any other shape: five fingers only when nothing else holds the notes
constexpr float leftOutNoteCost = 100.0f;     // above any shape: notes are left out only when they must be

constexpr int lowString = 0;
constexpr int maxHeldNotes = 16;
constexpr int midiNoteCount = 128;

// Only the low string may be slackened below its open note, which is how
// the lowest notes are reached at all.
bool fits (int note, int s, const OpenStringNotes& openNotes, int& fret)
{
    fret = note - openNotes[(size_t)s];
    return note >= lowestPlayableNote && fret <= fretCount && (fret >= 0 || s == lowString);
}

struct Search
{
    const int* notes; // distinct, ascending
    int count;
    const OpenStringNotes& openNotes;
    const ChordVoicing& previous;

    ShapeFrets frets { unstruckFret, unstruckFret, unstruckFret, unstruckFret, unstruckFret, unstruckFret };
    ShapeFrets best = frets;
    float bestCost = 1e9f;

    float shapeCost() const
    {
        const auto fingering = fingeringOf (frets);

        auto position = 0, highest = 0, firstStruck = -1, lastStruck = -1, struck = 0;
        for (int s = 0; s < stringCount; ++s)
        {
            const auto f = frets[(size_t)s];
            if (f == unstruckFret)
                continue;
            firstStruck = firstStruck < 0 ? s : firstStruck;
            lastStruck = s;
            ++struck;
            if (f > 0)
            {
                position = position == 0 ? f : std::min (position, f);
                highest = std::max (highest, f);
            }
        }

        auto cost = (float)position * positionCostPerFret + (float)fingering.fingers * fingerCost;
        cost += (float)std::max (0, fingering.fingers - fretFingers) * extraFingerCost;
        cost += (float)(highest - position) * stretchCostPerFret;
        cost += (float)(lastStruck - firstStruck + 1 - struck) * unstruckInsideCost;
        if (previous.struckCount() > 0)
            cost += (float)std::abs (position - previous.handPosition (openNotes)) * handMoveCostPerFret;
        return cost;
    }

    // Notes in ascending order, each on a higher string than the one before
    // or left out; the first, the bass, is never left out.
    void place (int index, int nextString, int lowFret, int highFret, float cost)
    {
        // Notes beyond the strings left are left out whatever else happens.
        const auto mustLeaveOut = std::max (0, (count - index) - (stringCount - nextString));
        if (cost + (float)mustLeaveOut * leftOutNoteCost >= bestCost)
            return;

        if (index == count)
        {
            const auto shape = shapeCost();
            if (cost + shape < bestCost)
            {
                bestCost = cost + shape;
                best = frets;
            }
            return;
        }

        for (int s = nextString; s < stringCount; ++s)
        {
            int fret = 0;
            if (!fits (notes[index], s, openNotes, fret))
                continue;

            FretSpan span { lowFret, highFret };
            if (!span.widenTo (fret, heldChordFretSpan))
                continue;
            frets[(size_t)s] = fret;
            place (index + 1, s + 1, span.lowest, span.highest, cost + (fret < 0 ? (float)-fret * slackCostPerSemitone : 0.0f));
            frets[(size_t)s] = unstruckFret;
        }

        if (index > 0)
            place (index + 1, nextString, lowFret, highFret, cost + leftOutNoteCost);
    }
};
} // namespace

ChordVoicing voiceAsHeld (const int* notes, int count, const OpenStringNotes& openNotes, const ChordVoicing& previous)
{
    // The distinct held notes some string can play, ascending.
    std::array<bool, midiNoteCount> held {};
    for (int i = 0; i < count; ++i)
        if (notes[i] >= 0 && notes[i] < midiNoteCount)
            held[(size_t)notes[i]] = true;

    std::array<int, maxHeldNotes> playable {};
    auto n = 0;
    for (int note = 0; note < midiNoteCount && n < maxHeldNotes; ++note)
    {
        auto reachable = false;
        for (int s = 0, fret = 0; s < stringCount && !reachable; ++s)
            reachable = fits (note, s, openNotes, fret);
        if (held[(size_t)note] && reachable)
            playable[(size_t)n++] = note;
    }

    ChordVoicing voicing;
    if (n == 0)
        return voicing;

    Search search { playable.data(), n, openNotes, previous };
    search.place (0, 0, fretCount + 1, 0, 0.0f);
    for (int s = 0; s < stringCount; ++s)
        if (search.best[(size_t)s] != unstruckFret)
            voicing.setNote (s, openNotes[(size_t)s] + search.best[(size_t)s]);
    return voicing;
}
} // namespace dunmere
