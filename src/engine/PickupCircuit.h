#pragma once

#include "GuitarConstants.h"
#include "PickupControls.h"

// The two humbuckers and their passive volume and tone circuit into a clean
// DI input. The mode loops evaluate it per mode (ModeLaws.h); this is the
// scalar side the string voice needs once per refresh.

inline constexpr int bridgePickup = 0; // selector index
inline constexpr int bothPickups = 1;
inline constexpr int neckPickup = 2;

// Magnitude of the circuit at one angular frequency (rad/s), position left
// out, kept in a range that is safe for scaling noise transients.
float chainGain (int pickup, const PickupControls& controls, double omega);
