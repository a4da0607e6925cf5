#pragma once

#include "engine/Vocabulary.h"
#include "engine/modes/GuitarConstants.h"
#include "engine/modes/PickupControls.h"

namespace dunmere
{
// The two humbuckers and their passive volume and tone circuit into a clean
// DI input. The mode loops evaluate it per mode (ModeLaws.h); this is the
// scalar side the string voice needs once per refresh.

// Selector positions, as the vocabulary counts them.
inline constexpr int bridgePickup = Pickup::bridge;
inline constexpr int bothPickups = Pickup::both;
inline constexpr int neckPickup = Pickup::neck;

// Magnitude of the circuit at one angular frequency (rad/s), position left
// out, kept in a range that is safe for scaling noise transients.
float chainGain (int pickup, const PickupControls& controls, double omega);
} // namespace dunmere
