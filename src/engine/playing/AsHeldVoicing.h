#pragma once

#include "engine/playing/ChordVoicing.h"

namespace dunmere
{
// Puts exactly the held notes on the strings as a guitarist would hold them:
// each note on its own string, higher notes on higher strings, every fretted
// note within a span one hand reaches (open strings are free), the lowest
// playable held note always among them, and no note left out while the
// strings can hold it. Of all such shapes it takes the one of least cost:
// four fingers or fewer (one across a barre) whenever the notes allow, low in
// the neck, few fingers, little stretch, no unstruck string inside the strum,
// and the hand near where the previous chord had it.
ChordVoicing voiceAsHeld (const int* notes, int count, const OpenStringNotes& openNotes, const ChordVoicing& previous);

// The widest distance between two fretted notes of one chord, in frets.
inline constexpr int heldChordFretSpan = 4;
} // namespace dunmere
