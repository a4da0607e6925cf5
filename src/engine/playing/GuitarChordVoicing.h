#pragma once

#include "engine/playing/Chord.h"
#include "engine/playing/ChordVoicing.h"

namespace dunmere
{
// Voices a recognised chord as a guitarist would: four to six neighbouring
// strings (a power chord may have three), the chord's bass on the lowest of them, every chord tone present
// (the fifth of a four-note chord may go), open strings wherever the tuning
// offers them, fretted notes within four frets that four fingers (one of them
// across a barre) can hold, and the hand near where the previous chord had it.
// No such shape on these strings: nothing is struck.
ChordVoicing voiceGuitarChord (const Chord& chord, const OpenStringNotes& openNotes, int previousHandPosition);

inline constexpr int guitarChordFretSpan = 3; // frets between the lowest and highest fretted note: four frets
inline constexpr int highestChordFret = 15;
inline constexpr int fewestChordStrings = 4;
inline constexpr int fewestPowerChordStrings = 3;
} // namespace dunmere
