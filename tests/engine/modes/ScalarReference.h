#pragma once

#include "engine/Engine.h"
#include "engine/modes/GuitarConstants.h"

#include <complex>
#include <vector>

namespace dunmere
{
// A straightforward, mode-by-mode build of the coefficient refresh and of the
// per-sample mode loop, written from the algorithm's steps, to check the
// vectorised loops against. The pickup circuit here is the textbook form with
// complex impedances; the engine's loops use a rearranged one.

using Complex = std::complex<double>;

// The coil's resistance and inductance in parallel with its own capacitance.
Complex coilImpedance (int coil, double omega);
// The tone branch of one pickup: capacitor in series with its pot.
Complex toneAdmittance (int coil, const PickupControls& controls, double omega);
// Everything the connected pickups drive: DI input, cable, volume pots, tone branches.
Complex loadAdmittance (const PickupControls& controls, double omega, bool bridgeOn, bool neckOn);
// How a humbucker's two coils and its aperture see mode n of a string of sounding length lengthMetres.
float positionResponse (int harmonic, double lengthMetres, int coil);
// Gain from a mode's velocity to the output with the pickup selector's wiring.
Complex pickupCoupling (int pickup, const PickupControls& controls, int harmonic, double lengthMetres, double omega);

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
} // namespace dunmere
