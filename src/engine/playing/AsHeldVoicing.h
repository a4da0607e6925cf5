#pragma once

#include "engine/playing/ChordVoicing.h"

namespace dunmere
{
// Puts exactly the held notes on the strings, each on its own string, as one
// choice for the whole chord: the placement that costs least in fret position,
// hand movement from the previous chord and stretch, with every fretted note
// within a span the hand can reach (open strings are free). At most six notes
// are placed, the lowest ones; a note that no hand shape can add is left out.
ChordVoicing voiceAsHeld (const int* notes, int count, const OpenStringNotes& openNotes, const ChordVoicing& previous);

// The widest distance between two fretted notes of one chord, in frets.
inline constexpr int heldChordFretSpan = 4;
} // namespace dunmere
