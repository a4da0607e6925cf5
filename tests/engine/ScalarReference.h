#pragma once

#include "engine/Engine.h"

#include <vector>

// A straightforward, mode-by-mode build of the coefficient refresh and of the
// per-sample mode loop, written from the algorithm's steps with the engine's
// scalar helpers, to check the vectorised loops against.

struct ReferenceSums
{
    float out = 0.0f;
    float energy = 0.0f;
};

// The modes of the voice with frequencies, decays, radii, rotations and
// couplings for the voice's present state; states copied from the voice.
std::vector<StringMode> referenceRefresh (const StringVoice& voice, int pickup, const PickupControls& controls);

// Rotates and damps every mode by one sample, reads out its velocity through the coupling.
ReferenceSums referenceAdvance (std::vector<StringMode>& modes);
