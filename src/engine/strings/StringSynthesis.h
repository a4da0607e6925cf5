#pragma once

#include "engine/modes/GuitarConstants.h"

namespace dunmere
{
// Per-mode laws of the modal string that only the scalar code uses; the laws
// the mode loops share with it are in ModeLaws.h.

inline constexpr int refreshIntervalSamples = 32;

// Palm-mute level (dB) at harmonic n; row 0 is the low E end, row 1 the high E end.
float palmMuteShelfDb (int row, float harmonic);
} // namespace dunmere
