/*
 * Keeps notes in numbered slots while they sound and copies each into a ring once its end is
 * known. A bit mask marks the slots in use, and a table by string leads to the slot of that
 * string's picked or gliding note. Onsets and most ends are read from a clock the caller sets, so
 * the time must be set before an event is logged.
 */
#include "engine/playing/NotePlacementLog.h"

#include <algorithm>
#include <bit>

namespace dunmere
{
int NotePlacementLog::stringSlot (int stringIndex) const { return stringIndex >= 0 && stringIndex < stringCount ? slotOfString[(size_t)stringIndex] : -1; }

// Every open slot in slot order; the visit may finish the slot it is given.
template <typename Visit>
void NotePlacementLog::forEachOpen (Visit&& visit)
{
    // Walks a copy of the mask, so clearing a bit in slotsInUse during a visit does not disturb
    // it: 1010 gives slot 1, then slot 3.
    for (auto slots = slotsInUse; slots != 0; slots &= slots - 1)
        visit (std::countr_zero (slots));
}

void NotePlacementLog::finish (int slot, uint64_t endSample)
{
    const auto k = (size_t)slot;
    // Copied whole, then its end written where it lies: a copy on the stack
    // with its end written in was read back before the write had landed.
    auto& placed = done[(size_t)(finishedTotal % finishedCapacity)];
    placed = open[k];
    // The clock may be set back after a later onset was logged, as startDuePicks does; such a note
    // gets zero length, not a negative one.
    placed.endSample = std::max (placed.onsetSample, endSample);
    ++finishedTotal;
    slotsInUse &= ~(SlotMask (1) << slot);
    if (!openIsSample[k] && stringSlot (placed.stringIndex) == slot)
        slotOfString[(size_t)placed.stringIndex] = -1;
}

void NotePlacementLog::add (const PlacedNote& placed)
{
    // The lowest free slot: mask 0111 gives 3, a full mask gives 32.
    auto slot = std::countr_one (slotsInUse);
    if (slot >= openCapacity)
    {
        // More notes than any guitar holds: the oldest recording makes room.
        slot = 0;
        for (int k = 1; k < openCapacity; ++k)
            if (open[(size_t)k].onsetSample < open[(size_t)slot].onsetSample)
                slot = k;
        finish (slot, now);
    }

    const auto k = (size_t)slot;
    open[k] = placed;
    open[k].onsetSample = now;
    open[k].endSample = now;
    slotsInUse |= SlotMask (1) << slot;
    openIsSample[k] = placed.how == NoteStart::sample;
    openEndsAt[k] = 0;
    if (!openIsSample[k] && placed.stringIndex >= 0 && placed.stringIndex < stringCount)
        slotOfString[(size_t)placed.stringIndex] = (int8_t)slot;
}

void NotePlacementLog::begin (const PlacedNote& placed)
{
    // Must come before add, which overwrites the string's table entry and would leave the old note
    // out of endString's reach.
    endString (placed.stringIndex);
    add (placed);
}

void NotePlacementLog::beginSample (const PlacedNote& placed) { add (placed); }

void NotePlacementLog::release (int note)
{
    forEachOpen (
        [&] (int k)
        {
            // A note sliding off outlasts its key and stays open until its string is taken or
            // everything ends.
            if (open[(size_t)k].note == note && openEndsAt[(size_t)k] == 0)
                finish (k, now);
        });
}

void NotePlacementLog::releaseOnString (int stringIndex, int note)
{
    if (const auto k = stringSlot (stringIndex); k >= 0 && open[(size_t)k].note == note && openEndsAt[(size_t)k] == 0)
        finish (k, now);
}

void NotePlacementLog::endString (int stringIndex)
{
    // A slide due to end at 48000 keeps that end if cut at 50000, but ends at 47000 if cut there.
    if (const auto k = stringSlot (stringIndex); k >= 0)
        finish (k, openEndsAt[(size_t)k] != 0 ? std::min (openEndsAt[(size_t)k], now) : now);
}

void NotePlacementLog::slideOff (int stringIndex, int endFret, uint64_t endSample)
{
    if (const auto k = stringSlot (stringIndex); k >= 0)
    {
        open[(size_t)k].endFret = endFret;
        // At least 1, since 0 marks a note with no slide-off.
        openEndsAt[(size_t)k] = std::max<uint64_t> (endSample, 1);
    }
}

void NotePlacementLog::endAll()
{
    forEachOpen ([this] (int k) { finish (k, openEndsAt[(size_t)k] != 0 ? std::min (openEndsAt[(size_t)k], now) : now); });
}

const PlacedNote* NotePlacementLog::finished (uint64_t index) const
{
    // With 600 finished, indices 88 to 599 can be read. Testing the upper bound first keeps the
    // unsigned subtraction from wrapping.
    if (index >= finishedTotal || finishedTotal - index > finishedCapacity)
        return nullptr;
    return &done[(size_t)(index % finishedCapacity)];
}
} // namespace dunmere
