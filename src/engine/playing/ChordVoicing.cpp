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

int ChordVoicing::handPosition (const OpenStringNotes& openNotes) const
{
    auto lowest = 0;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto fret = notes[(size_t)s] - openNotes[(size_t)s];
        if (strikes (s) && fret > 0 && (lowest == 0 || fret < lowest))
            lowest = fret;
    }
    return lowest;
}
} // namespace dunmere
