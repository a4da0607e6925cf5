#pragma once

#include "engine/Vocabulary.h"
#include "engine/strings/StringTuning.h"
#include "engine/strings/StringVoice.h"

#include <array>

namespace dunmere
{
// The fretting hand of Guitarist placement: a position (the fret under the
// first finger) whose four frets it reaches, one more either side with a
// stretch, and open strings always. It moves only when a note is out of
// reach, to the nearest position that reaches it. Notes that arrive together
// are placed as one chord: each on its own string, higher notes on higher
// strings, all within reach of one position, the nearest to where the hand is.
class FrettingHand
{
public:
    static constexpr int maxChordNotes = stringCount;
    static constexpr int reachFrets = 4;               // under the four fingers: position .. position + 3
    static constexpr double chordWindowSeconds = 0.03; // a note this young still belongs to the chord being played

    using Voices = std::array<StringVoice, stringCount>;

    void reset();
    int position() const { return handPosition; }

    // The string for one note, or -1 when no string can play it without
    // letting it down below its open note (the bank then places it).
    int chooseString (int note, const Voices& voices) const;
    // The strings for notes arriving together (any order, at most six),
    // written to strings in the notes' order; false when no single hand
    // position holds them all. The strings in freeStrings (bit s for string
    // s) count as free: their notes are the chord's own.
    bool chooseChord (const int* notes, int count, const Voices& voices, int* strings, unsigned freeStrings = 0);

    // A held note this young still belongs to the chord being played: a
    // live chord's notes arrive a few milliseconds apart.
    static bool joinsChord (const StringVoice& voice);

    // A note went to this string: the hand moves if it had to.
    void follow (int fret);

    using StringSetups = std::array<StringSetup, stringCount>;
    static constexpr int highestPosition = fretCount - reachFrets + 1;

    // The cheapest way one hand position holds these notes (ascending), each
    // on a higher string than the one before, the fretted ones within reach,
    // with a cost of its own for each string; cost 1e9 when it cannot.
    struct ChordAtPosition
    {
        float cost = 1e9f;
        bool fretted = false; // a note is fretted: the chord ties the hand to the position
        std::array<int, maxChordNotes> strings {};
    };
    static ChordAtPosition
    holdChordAt (const int* ascendingNotes, int count, const StringSetups& setups, const std::array<float, stringCount>& busyCosts, int position);
    // What moving the hand between two positions costs.
    static float shiftCostBetween (int from, int to);

private:
    // What it costs the hand to play this fret from this position.
    static float reachCost (int fret, int position);
    static float stringCost (const StringVoice& voice);

    int handPosition = 0; // 0: not placed yet, the first fretted note decides
};
} // namespace dunmere
