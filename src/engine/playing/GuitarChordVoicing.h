#pragma once

#include "engine/playing/Chord.h"
#include "engine/playing/ChordVoicing.h"

namespace dunmere
{
// Voices a recognised chord as a guitarist would: from the grips guitarists
// learn, the open chords and the movable barre forms built on the E, A, C, G
// and D shapes, moved up the neck to the chord's root and chosen by how easy
// they are and how near the previous chord's hand position; a slash bass
// either is a grip's own note on its lowest struck string or is added on the
// string below. A power chord is root, fifth and octave on three neighbouring
// strings, the root where the held bass note lies when it is given. Every
// shape keeps to four frets and four fingers, one of them across a barre.
// On strings tuned otherwise than a standard guitar (a capo keeps them
// standard), or for a chord no grip holds, a search over four to six
// neighbouring strings finds such a shape. None at all: nothing is struck.
ChordVoicing voiceGuitarChord (const Chord& chord, const OpenStringNotes& openNotes, int previousHandPosition, int heldBassNote = -1);

inline constexpr int guitarChordFretSpan = 3; // frets between the lowest and highest fretted note: four frets
inline constexpr int highestChordFret = 15;
inline constexpr int fewestChordStrings = 4;
inline constexpr int fewestPowerChordStrings = 3;
} // namespace dunmere
