#pragma once

#include "engine/playing/FrettingHand.h"

#include <cstdint>
#include <vector>

namespace dunmere
{
// One note of a whole performance and the string chosen for it.
struct PlannedNote
{
    uint64_t onsetSample = 0;
    int32_t note = -1;
    int32_t stringIndex = -1; // -1: no plan, the bank places it
};

// Chooses the fingering of a whole performance at once, knowing every note
// in advance: notes with one onset are a chord held at one hand position,
// and dynamic programming over the hand positions finds the sequence that
// costs least in reach, stretches and shifts over the whole piece. The notes
// must be in order of onset; each gets its string (or -1 where no single
// position holds a chord's notes, which the bank then places as it plays).
void planFingering (std::vector<PlannedNote>& notes, const FrettingHand::StringSetups& setups);
} // namespace dunmere
