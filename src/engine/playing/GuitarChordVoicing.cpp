#include "engine/playing/GuitarChordVoicing.h"

#include <algorithm>
#include <cstdlib>

namespace dunmere
{
namespace
{
constexpr int pitchClassCount = 12;
constexpr int fingerCount = 4;

// What makes one shape better than another, in comparable units.
constexpr float unstruckStringCost = 0.6f; // a fuller chord sounds more like a strum
constexpr float fingerCost = 0.25f;        // fewer fingers: an easier, more open shape
constexpr float barreCost = 0.1f;          // a barre is one finger, but a tiring one
constexpr float leftOutFifthCost = 0.3f;
constexpr float handMoveCostPerFret = 0.3f;        // stay near the previous chord
constexpr float tripledNoteCost = 0.3f;            // per sounding beyond two of one pitch class
constexpr float positionHeightCostPerFret = 0.01f; // between equals, the lower position
constexpr float stretchCostPerFret = 0.2f;         // between the lowest and highest fretted note
// Open strings belong to shapes in the first frets; the further up the
// fingers reach, the more an open string among them costs.
constexpr float openStringCostPerFretAboveFirstPosition = 0.15f;
constexpr int firstPositionHighestFret = 2;

int pitchClassOf (int note) { return ((note % pitchClassCount) + pitchClassCount) % pitchClassCount; }

struct Shape
{
    std::array<int, stringCount> frets {}; // -1 unstruck
};

struct Search
{
    const Chord& chord;
    const OpenStringNotes& openNotes;
    int previousPosition;

    int chordMask = 0;
    int requiredMask = 0;
    int fifthPitchClass = -1;

    Shape shape {};
    Shape best {};
    float bestCost = 1e9f;

    int noteAt (int s) const { return openNotes[(size_t)s] + shape.frets[(size_t)s]; }

    // Fingers the fretted notes need, one finger laid across the lowest fret
    // when that saves fingers and no open string sounds under it; -1 for a
    // shape four fingers cannot hold.
    int fingersNeeded (bool& barre) const
    {
        auto lowest = 0, fretted = 0;
        for (auto f : shape.frets)
            if (f > 0)
            {
                ++fretted;
                lowest = lowest == 0 ? f : std::min (lowest, f);
            }

        barre = false;
        auto fingers = fretted;
        auto first = -1, last = -1, atLowest = 0;
        for (int s = 0; s < stringCount; ++s)
            if (shape.frets[(size_t)s] == lowest && lowest > 0)
            {
                first = first < 0 ? s : first;
                last = s;
                ++atLowest;
            }

        if (atLowest >= 2)
        {
            auto openUnderBarre = false;
            for (int s = first; s <= last; ++s)
                openUnderBarre = openUnderBarre || shape.frets[(size_t)s] == 0;
            if (!openUnderBarre)
            {
                barre = true;
                fingers = fretted - atLowest + 1;
            }
        }
        return fingers <= fingerCount ? fingers : -1;
    }

    void evaluate (int bassString, int topString)
    {
        auto present = 0;
        std::array<int, pitchClassCount> sounding {};
        for (int s = bassString; s <= topString; ++s)
        {
            const auto pc = pitchClassOf (noteAt (s));
            present |= 1 << pc;
            ++sounding[(size_t)pc];
            if (noteAt (s) < noteAt (bassString))
                return; // the bass must be the lowest note
        }
        if ((present & requiredMask) != requiredMask)
            return;

        bool barre = false;
        const auto fingers = fingersNeeded (barre);
        if (fingers < 0)
            return;

        auto position = 0, highest = 0;
        for (auto f : shape.frets)
            if (f > 0)
            {
                position = position == 0 ? f : std::min (position, f);
                highest = std::max (highest, f);
            }

        auto openStrings = 0;
        for (int s = bassString; s <= topString; ++s)
            openStrings += shape.frets[(size_t)s] == 0 ? 1 : 0;

        auto cost = (float)(stringCount - (topString - bassString + 1)) * unstruckStringCost;
        cost += (float)(openStrings * std::max (0, highest - firstPositionHighestFret)) * openStringCostPerFretAboveFirstPosition;
        cost += (float)fingers * fingerCost + (barre ? barreCost : 0.0f) + (float)(highest - position) * stretchCostPerFret;
        cost += (float)std::abs (position - previousPosition) * handMoveCostPerFret + (float)position * positionHeightCostPerFret;
        if (fifthPitchClass >= 0 && (present & (1 << fifthPitchClass)) == 0)
            cost += leftOutFifthCost;
        for (auto count : sounding)
            if (count > 2)
                cost += (float)(count - 2) * tripledNoteCost;

        if (cost < bestCost)
        {
            bestCost = cost;
            best = shape;
        }
    }

    void place (int s, int bassString, int topString, int lowFret, int highFret)
    {
        if (s > topString)
        {
            evaluate (bassString, topString);
            return;
        }

        for (int fret = 0; fret <= highestChordFret; ++fret)
        {
            const auto note = openNotes[(size_t)s] + fret;
            if ((chordMask & (1 << pitchClassOf (note))) == 0 || fret > fretCount)
                continue;
            if (s == bassString && pitchClassOf (note) != chord.bassPitchClass())
                continue;

            FretSpan span { lowFret, highFret };
            if (!span.widenTo (fret, guitarChordFretSpan))
                continue;
            shape.frets[(size_t)s] = fret;
            place (s + 1, bassString, topString, span.lowest, span.highest);
        }
        shape.frets[(size_t)s] = -1;
    }
};
} // namespace

ChordVoicing voiceGuitarChord (const Chord& chord, const OpenStringNotes& openNotes, int previousHandPosition)
{
    if (!chord.isChord())
        return {};

    Search search { chord, openNotes, std::max (0, previousHandPosition) };
    search.chordMask = chord.pitchClassMask();
    search.requiredMask = search.chordMask;

    const auto& info = chordQualityInfo (chord.quality());
    for (int i = 0; i < info.intervalCount; ++i)
    {
        const auto interval = info.intervals[(size_t)i];
        const auto pc = pitchClassOf (chord.rootPitchClass() + interval);
        if (interval == perfectFifth && info.fifthMayBeLeftOut)
        {
            search.fifthPitchClass = pc;
            search.requiredMask &= ~(1 << pc);
        }
    }
    search.requiredMask |= 1 << chord.bassPitchClass();

    search.shape.frets.fill (-1);
    search.best.frets.fill (-1);
    // A power chord is its root and fifth: three strings are as full as it gets on some roots.
    const auto fewestStrings = chord.quality() == ChordQuality::power ? fewestPowerChordStrings : fewestChordStrings;
    for (int bassString = 0; bassString <= stringCount - fewestStrings; ++bassString)
        for (int topString = bassString + fewestStrings - 1; topString < stringCount; ++topString)
            search.place (bassString, bassString, topString, fretCount + 1, 0);

    ChordVoicing voicing;
    for (int s = 0; s < stringCount; ++s)
        if (search.best.frets[(size_t)s] >= 0)
            voicing.setNote (s, openNotes[(size_t)s] + search.best.frets[(size_t)s]);
    return voicing;
}
} // namespace dunmere
