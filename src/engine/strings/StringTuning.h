#pragma once

#include <cstdint>

namespace dunmere
{
// The strings of the guitar: open notes, playable range, sounding length and
// stiffness as functions of the pitch a string is made to sound.

inline constexpr int stringCount = 6;
inline constexpr int fretCount = 22;
inline constexpr int lowestPlayableNote = 33;        // the same floor on every string; lower strings slacken to reach it
inline constexpr double scaleLengthMetres = 0.62865; // 24.75 in, nut to saddle

// MIDI note of string i open (0 = low E ... 5 = high E).
int openNote (int stringIndex);

// A note is playable on a string up to the top fret; notes below the open note
// are reached by slackening the string.
bool isPlayable (int stringIndex, int note);

// Frequency in Hz of a pitch in MIDI semitones (69 = 440 Hz).
double pitchToFrequency (double pitch);

// Geometric interpolation between a low E value (t = 0) and a high E value (t = 1).
float geometricInterpolation (float lowValue, float highValue, float t);

// The string's position across the neck as 0..1, for interpolating per-string constants.
float stringPosition (int stringIndex);

// Stiffness coefficient of the open string.
float openStiffness (int stringIndex);

// Sounding length in metres: the fretted length, or the whole scale when slackened.
double vibratingLength (int stringIndex, double pitch);

// Stiffness at a pitch: it rises both when a fret shortens the string and when
// the string is slackened below its open note.
float inharmonicity (int stringIndex, double pitch);

// How one string is set up: the note it is tuned to at the nut (at or below
// its standard open note) and the fret a capo holds down (0 = none). The
// effective open note, nut plus capo, is where playing starts; a capo also
// makes it the lowest playable note.
struct StringSetup
{
    int stringIndex = 0;
    int nutNote = 40;
    int capoFret = 0;

    static StringSetup standard (int stringIndex);

    int openNote() const { return nutNote + capoFret; }
    int lowestNote() const { return capoFret > 0 ? openNote() : lowestPlayableNote; }
    int highestNote() const { return nutNote + fretCount; }
    bool isPlayable (int note) const { return note >= lowestNote() && note <= highestNote(); }
};

// The same quantities for a retuned or capoed string. Frets shorten it from
// the nut; tuning it below its standard open note, or playing below its nut,
// slackens it: its stiffness falls with the tension.
double vibratingLength (const StringSetup& setup, double pitch);
float inharmonicity (const StringSetup& setup, double pitch);
// The same with the sounding length at that pitch already worked out, as a refresh has it.
float inharmonicity (const StringSetup& setup, double pitch, double soundingLength);
// How much harder a slackened string swings for the same pick (1 at full tension).
float slackFactor (const StringSetup& setup, double pitch);

// The glide trajectory: 0 at x <= 0, 1 at x >= 1, flat at both ends.
float smootherStep (float x);
} // namespace dunmere
