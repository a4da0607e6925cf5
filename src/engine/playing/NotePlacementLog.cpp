#include "engine/playing/NotePlacementLog.h"

#include <algorithm>

namespace dunmere
{
void NotePlacementLog::finish (int slot, uint64_t endSample)
{
    const auto k = (size_t)slot;
    auto placed = open[k];
    placed.endSample = std::max (placed.onsetSample, endSample);
    done[(size_t)(finishedTotal % finishedCapacity)] = placed;
    ++finishedTotal;
    openInUse[k] = false;
}

void NotePlacementLog::add (const PlacedNote& placed)
{
    auto slot = -1;
    for (int k = 0; k < openCapacity && slot < 0; ++k)
        if (!openInUse[(size_t)k])
            slot = k;

    if (slot < 0)
    {
        // More notes than any guitar holds: the oldest recording makes room.
        for (int k = 0; k < openCapacity; ++k)
            if (slot < 0 || open[(size_t)k].onsetSample < open[(size_t)slot].onsetSample)
                slot = k;
        finish (slot, now);
    }

    const auto k = (size_t)slot;
    open[k] = placed;
    open[k].onsetSample = now;
    open[k].endSample = now;
    openInUse[k] = true;
    openIsSample[k] = placed.how == NoteStart::sample;
    openEndsAt[k] = 0;
}

void NotePlacementLog::begin (const PlacedNote& placed)
{
    endString (placed.stringIndex);
    add (placed);
}

void NotePlacementLog::beginSample (const PlacedNote& placed) { add (placed); }

void NotePlacementLog::release (int note)
{
    for (int k = 0; k < openCapacity; ++k)
        if (openInUse[(size_t)k] && open[(size_t)k].note == note && openEndsAt[(size_t)k] == 0)
            finish (k, now);
}

void NotePlacementLog::releaseOnString (int stringIndex, int note)
{
    for (int k = 0; k < openCapacity; ++k)
    {
        const auto i = (size_t)k;
        if (openInUse[i] && !openIsSample[i] && open[i].stringIndex == stringIndex && open[i].note == note && openEndsAt[i] == 0)
            finish (k, now);
    }
}

void NotePlacementLog::endString (int stringIndex)
{
    for (int k = 0; k < openCapacity; ++k)
    {
        const auto i = (size_t)k;
        if (openInUse[i] && !openIsSample[i] && open[i].stringIndex == stringIndex)
            finish (k, openEndsAt[i] != 0 ? std::min (openEndsAt[i], now) : now);
    }
}

void NotePlacementLog::slideOff (int stringIndex, int endFret, uint64_t endSample)
{
    for (int k = 0; k < openCapacity; ++k)
    {
        const auto i = (size_t)k;
        if (openInUse[i] && !openIsSample[i] && open[i].stringIndex == stringIndex)
        {
            open[i].endFret = endFret;
            openEndsAt[i] = std::max<uint64_t> (endSample, 1);
        }
    }
}

void NotePlacementLog::endAll()
{
    for (int k = 0; k < openCapacity; ++k)
    {
        const auto i = (size_t)k;
        if (openInUse[i])
            finish (k, openEndsAt[i] != 0 ? std::min (openEndsAt[i], now) : now);
    }
}

const PlacedNote* NotePlacementLog::finished (uint64_t index) const
{
    if (index >= finishedTotal || finishedTotal - index > finishedCapacity)
        return nullptr;
    return &done[(size_t)(index % finishedCapacity)];
}
} // namespace dunmere
