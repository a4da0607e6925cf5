/*
 * Measures a chord shape for the code that picks voicings. Finger counting works on frets alone,
 * while a ChordVoicing stores sounding notes and so needs the open strings' notes to get back to
 * frets. An index outside the strings reads as unstruck and is ignored on writing.
 */
#include "engine/playing/ChordVoicing.h"

#include <algorithm>

namespace dunmere
{
bool ChordVoicing::strikes (int stringIndex) const { return noteOn (stringIndex) != unstruck; }

int ChordVoicing::noteOn (int stringIndex) const { return stringIndex >= 0 && stringIndex < stringCount ? notes[(size_t)stringIndex] : unstruck; }

void ChordVoicing::setNote (int stringIndex, int note)
{
    if (stringIndex >= 0 && stringIndex < stringCount)
        notes[(size_t)stringIndex] = note;
}

int ChordVoicing::struckCount() const
{
    return (int)std::count_if (notes.begin(), notes.end(), [] (int n) { return n != unstruck; });
}

HandFingering fingeringOf (const ShapeFrets& frets)
{
    // Zero means no fretted string yet, so the first positive fret replaces it.
    auto lowest = 0, fretted = 0;
    for (auto f : frets)
        if (f > 0)
        {
            ++fretted;
            lowest = lowest == 0 ? f : std::min (lowest, f);
        }

    auto first = -1, last = -1, atLowest = 0, topStruck = -1;
    for (int s = 0; s < stringCount; ++s)
    {
        // Open and slackened strings count as struck here, so either can end up above the barre
        // and rule it out.
        if (frets[(size_t)s] != unstruckFret)
            topStruck = s;
        if (lowest > 0 && frets[(size_t)s] == lowest)
        {
            first = first < 0 ? s : first;
            last = s;
            ++atLowest;
        }
    }

    // The barre finger lies flat from its first string to the highest one
    // struck: the other fingers arch over it from the bass side.
    HandFingering fingering { fretted, false };
    // Frets 1 3 3 2 1 1 have three strings at the lowest fret, giving 6 - 3 + 1 = 4 fingers; 0 2 2
    // 1 0 0 has one, so no barre.
    if (atLowest >= 2 && last == topStruck)
    {
        auto openUnderBarre = false;
        for (int s = first; s <= last; ++s)
            openUnderBarre = openUnderBarre || frets[(size_t)s] == 0;
        if (!openUnderBarre)
            fingering = { fretted - atLowest + 1, true };
    }
    return fingering;
}

int ChordVoicing::handPosition (const OpenStringNotes& openNotes) const
{
    auto lowest = 0;
    for (int s = 0; s < stringCount; ++s)
    {
        // Meaningless for an unstruck string, hence the strikes test below.
        const auto fret = notes[(size_t)s] - openNotes[(size_t)s];
        if (strikes (s) && fret > 0 && (lowest == 0 || fret < lowest))
            lowest = fret;
    }
    return lowest;
}
} // namespace dunmere
