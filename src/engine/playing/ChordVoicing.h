#pragma once

#include "engine/strings/StringTuning.h"

#include <array>

namespace dunmere
{
// The notes of the open strings, low to high. Every voicing is built on them,
// so a chord follows whatever the strings are tuned to.
using OpenStringNotes = std::array<int, stringCount>;

// The frets a hand spans, lowest to highest fretted note; open strings take
// no finger and widen nothing.
struct FretSpan
{
    int lowest;
    int highest;

    // The span with one more string at this fret, if it stays within
    // widestSpan frets; false (and the span unchanged) when it would not.
    bool widenTo (int fret, int widestSpan)
    {
        if (fret <= 0)
            return true;
        const auto low = fret < lowest ? fret : lowest;
        const auto high = fret > highest ? fret : highest;
        if (high - low > widestSpan)
            return false;
        lowest = low;
        highest = high;
        return true;
    }
};

// Frets of a chord shape, low string first: 0 open, unstruckFret for a
// string not struck; a negative fret is a slackened string and takes no finger.
using ShapeFrets = std::array<int, stringCount>;
inline constexpr int unstruckFret = -1000;

// How a fretting hand holds a shape: one finger may lie across the lowest
// fret, from the first string fretted there up to the highest string struck,
// when no open string sounds under it; every other fretted position takes a
// finger of its own.
struct HandFingering
{
    int fingers = 0;
    bool barre = false;
};
HandFingering fingeringOf (const ShapeFrets& frets);

inline constexpr int fretFingers = 4;

// The note each string plays in a chord. Unstruck strings stay silent.
class ChordVoicing
{
public:
    static constexpr int unstruck = -1;

    bool strikes (int stringIndex) const;
    int noteOn (int stringIndex) const; // unstruck when the string is not played
    void setNote (int stringIndex, int note);
    int struckCount() const;

    // The lowest fret a fretted string uses: where the hand sits on the neck.
    // 0 when every struck string is open or slackened, or none is struck.
    int handPosition (const OpenStringNotes& openNotes) const;

    bool operator== (const ChordVoicing&) const = default;

private:
    std::array<int, stringCount> notes { unstruck, unstruck, unstruck, unstruck, unstruck, unstruck };
};
} // namespace dunmere
