#pragma once

#include "PickupControls.h"

#include <complex>

// The two humbuckers and their passive volume and tone circuit into a clean
// DI input, evaluated as a complex gain at one angular frequency (rad/s).
// Impedances in ohms, admittances in siemens, all in double precision.

using Complex = std::complex<double>;

inline constexpr int bridgePickup = 0; // selector index and coil index
inline constexpr int bothPickups = 1;  // selector index only
inline constexpr int neckPickup = 2;   // selector index

inline constexpr int bridgeCoil = 0;
inline constexpr int neckCoil = 1;

struct PickupCoil
{
    float resistance;  // ohm
    float inductance;  // henry
    float capacitance; // farad
};

const PickupCoil& pickupCoil (int coil);

// Level of a humbucker relative to the bridge one.
float pickupGain (int coil);

// Audio-taper volume pot: knob 0..10 to gain 0..1.
double volumeTaper (double knob);

// The coil's resistance and inductance in parallel with its own capacitance.
Complex coilImpedance (int coil, double omega);

// The tone branch of one pickup: capacitor in series with its pot.
Complex toneAdmittance (int coil, const PickupControls& controls, double omega);

// Everything the connected pickups drive: DI input, cable, volume pots, tone branches.
Complex loadAdmittance (const PickupControls& controls, double omega, bool bridgeOn, bool neckOn);

// How a humbucker's two coils and its aperture see mode n of a string of
// sounding length lengthMetres.
float positionResponse (int harmonic, double lengthMetres, int coil);

// Gain from a mode's velocity to the output with the pickup selector's wiring.
Complex pickupCoupling (int pickup, const PickupControls& controls, int harmonic, double lengthMetres, double omega);

// Magnitude of the circuit at one frequency, position left out, kept in a range
// that is safe for scaling noise transients.
float chainGain (int pickup, const PickupControls& controls, double omega);
