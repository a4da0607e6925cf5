#pragma once

#include "engine/Vocabulary.h"
#include "engine/strings/StringTuning.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dunmere
{
// One note as the bank played it. Frets count from the nut; a glide or
// slide-off ends on endFret (equal to startFret for a note that stays put).
struct PlacedNote
{
    uint64_t onsetSample = 0;
    uint64_t endSample = 0;
    int32_t note = -1;
    int32_t stringIndex = -1; // 0 = low E ... 5 = high E
    int32_t startFret = 0;
    int32_t endFret = 0;
    float velocity = 0.0f;
    int32_t articulation = 0;
    NoteStart::Index how = NoteStart::picked;
};

// The record of the bank's decisions: which string and fret every note took,
// how it started and when it ended. Notes still sounding are open; a note is
// finished when its key is released, its string is taken by another note or
// a glide, or the bank is reset. Finished notes go into a fixed ring that a
// reader on the same thread drains by index; nothing allocates.
class NotePlacementLog
{
public:
    static constexpr int openCapacity = 32;
    static constexpr int finishedCapacity = 512;

    void setTime (uint64_t sample) { now = sample; }
    uint64_t time() const { return now; }

    // A new note on a string ends whatever that string played before.
    void begin (const PlacedNote& placed);
    // A recording has no string to take, so it ends nothing.
    void beginSample (const PlacedNote& placed);
    void release (int note);
    void releaseOnString (int stringIndex, int note);
    void endString (int stringIndex);
    // The string's note glides down to endFret and ends when the glide does.
    void slideOff (int stringIndex, int endFret, uint64_t endSample);
    void endAll();

    uint64_t finishedCount() const { return finishedTotal; }
    // Null when the reader fell more than finishedCapacity notes behind.
    const PlacedNote* finished (uint64_t index) const;
    // The notes sounding now; the array holds openCapacity slots.
    const PlacedNote* openNotes() const { return open.data(); }
    bool isOpen (int slot) const { return (slotsInUse >> slot & 1u) != 0; }

private:
    using SlotMask = uint32_t; // bit k: slot k
    static_assert (openCapacity <= 32);

    void finish (int slot, uint64_t endSample);
    void add (const PlacedNote& placed);
    // The slot of the note a string sounds, -1 when none: a string holds one
    // note at a time, so that a flood of notes finds it without a search.
    int stringSlot (int stringIndex) const;
    template <typename Visit>
    void forEachOpen (Visit&& visit);

    uint64_t now = 0;
    std::array<PlacedNote, openCapacity> open {};
    SlotMask slotsInUse = 0;
    std::array<bool, openCapacity> openIsSample {};
    std::array<int8_t, stringCount> slotOfString { -1, -1, -1, -1, -1, -1 };
    std::array<uint64_t, openCapacity> openEndsAt {}; // a slide-off's end; 0 = when released
    std::array<PlacedNote, finishedCapacity> done {};
    uint64_t finishedTotal = 0;
};
} // namespace dunmere
