/*
 * Works out how strongly each string harmonic reaches the output through the pickups, their volume
 * and tone controls and the cable. Each pickup is a voltage source behind its coil's impedance,
 * feeding a load whose parts are summed as admittances. positionResponse gives the source its
 * strength from where the pickup sits under the string, sourceGain adds volume and pickup level,
 * and combine runs the sources through the circuit for the chosen selection. pickupCoupling does
 * this for one harmonic; chainGain leaves the position out.
 */
#include "PickupCircuit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
// Resistance in ohms, inductance in henries, capacitance in farads. Unloaded, the first coil
// resonates near 7.1 kHz; cable capacitance pulls that down.
constexpr std::array<PickupCoil, 2> coils { PickupCoil { 7900.0f, 4.35f, 1.15e-10f }, PickupCoil { 7400.0f, 3.95f, 1.1e-10f } };
constexpr std::array<float, 2> pickupGains { 1.0f, 0.95f * 0.95f };
constexpr std::array<double, 2> pickupCentreMetres { 0.0415, 0.1585 }; // from the bridge
constexpr double coilOffsetMetres = 0.009;                             // each coil of a humbucker either side of its centre
constexpr double apertureMetres = 0.01;

constexpr double inputConductance = 1e-6;     // clean DI input, 1 Mohm
constexpr double cableCapacitance = 4.7e-10;  // 470 pF
constexpr double volumePotConductance = 2e-6; // 500 kohm
constexpr double toneCapacitance = 2.2e-8;    // 22 nF
constexpr double toneSeriesOhms = 1000.0;
constexpr double tonePotOhms = 499000.0;
constexpr double volumeTaperExponent = 1.75;

constexpr float smallestChainGain = 0.05f;
constexpr float largestChainGain = 1.35f;

const Complex j { 0.0, 1.0 };

double knobFraction (float knob) { return std::clamp ((double)knob / 10.0, 0.0, 1.0); }

float volumeKnob (int coil, const PickupControls& controls) { return coil == neckCoil ? controls.neckVolume : controls.bridgeVolume; }

// A single pickup as a voltage source behind its coil into the load.
Complex singlePickupTransfer (int coil, const PickupControls& controls, double omega)
{
    // Only the selected pickup's own volume and tone pots load it. Coil and load form a divider,
    // so a larger load admittance means less output.
    const auto load = loadAdmittance (controls, omega, coil == bridgeCoil, coil == neckCoil);
    return 1.0 / (1.0 + coilImpedance (coil, omega) * load);
}

// Both pickups as voltage sources with their coil impedances in parallel into
// the common load; each returned factor multiplies that pickup's source gain.
std::array<Complex, 2> parallelPickupTransfers (const PickupControls& controls, double omega)
{
    const auto bridgeAdmittance = 1.0 / coilImpedance (bridgeCoil, omega);
    const auto neckAdmittance = 1.0 / coilImpedance (neckCoil, omega);
    // Both coils and both sets of pots always count here. A pickup turned down to 0 loses its
    // source, but still loads the other one.
    const auto total = bridgeAdmittance + neckAdmittance + loadAdmittance (controls, omega, true, true);
    return { bridgeAdmittance / total, neckAdmittance / total };
}

// The circuit with each pickup's source gain given.
Complex combine (int pickup, const PickupControls& controls, double omega, double bridgeSource, double neckSource)
{
    switch (pickup)
    {
    case bridgePickup:
        return bridgeSource * singlePickupTransfer (bridgeCoil, controls, omega);
    case neckPickup:
        return neckSource * singlePickupTransfer (neckCoil, controls, omega);
    case bothPickups:
    {
        const auto transfers = parallelPickupTransfers (controls, omega);
        return bridgeSource * transfers[0] + neckSource * transfers[1];
    }
    // An unknown selection is silent.
    default:
        return {};
    }
}

double sourceGain (int coil, const PickupControls& controls, float position)
{
    return volumeTaper (volumeKnob (coil, controls)) * (double)(position * pickupGain (coil));
}
} // namespace

// An index out of range falls back to the nearest entry.
const PickupCoil& pickupCoil (int coil) { return coils[(size_t)std::clamp (coil, 0, 1)]; }

float pickupGain (int coil) { return pickupGains[(size_t)std::clamp (coil, 0, 1)]; }

// The exponent bends the knob's travel: 5 of 10 gives 0.5^1.75, about 0.30, and 0 gives exactly 0.
double volumeTaper (double knob) { return std::pow (std::clamp (knob / 10.0, 0.0, 1.0), volumeTaperExponent); }

// Winding resistance and inductance in series, with the winding's capacitance across both.
Complex coilImpedance (int coil, double omega)
{
    const auto& c = pickupCoil (coil);
    const auto series = (double)c.resistance + j * omega * (double)c.inductance;
    return 1.0 / (1.0 / series + j * omega * (double)c.capacitance);
}

// The tone pot and its capacitor in series, shunting treble to ground. At 10 the path holds 500
// kohm and takes little; at 0 only 1 kohm is left. omega must be above 0, since the capacitor's
// impedance divides by it.
Complex toneAdmittance (int coil, const PickupControls& controls, double omega)
{
    const auto tau = knobFraction (coil == neckCoil ? controls.neckTone : controls.bridgeTone);
    return 1.0 / (tau * tonePotOhms + toneSeriesOhms + 1.0 / (j * omega * toneCapacitance));
}

Complex loadAdmittance (const PickupControls& controls, double omega, bool bridgeOn, bool neckOn)
{
    auto y = inputConductance + j * omega * cableCapacitance;
    if (bridgeOn)
        y += volumePotConductance + toneAdmittance (bridgeCoil, controls, omega);
    if (neckOn)
        y += volumePotConductance + toneAdmittance (neckCoil, controls, omega);
    return y;
}

float positionResponse (int harmonic, double lengthMetres, int coil)
{
    const auto centre = pickupCentreMetres[(size_t)std::clamp (coil, 0, 1)];
    // On a short sounding length a coil could lie beyond the string's end, so its place is held
    // within it: 0.1675 m on a 0.1 m length becomes 0.999.
    const auto x1 = std::clamp ((centre - coilOffsetMetres) / lengthMetres, 0.001, 0.999);
    const auto x2 = std::clamp ((centre + coilOffsetMetres) / lengthMetres, 0.001, 0.999);
    const auto modeAngle = (double)harmonic * std::numbers::pi;
    // The mean of the mode's shape over the two coils. On a 0.62865 m string the first pickup's
    // coils sit at about 0.052 and 0.080, giving about 0.21 for harmonic 1. The sign is kept, so
    // two pickups can add or cancel.
    const auto pair = ((float)std::sin (modeAngle * x2) + (float)std::sin (modeAngle * x1)) * 0.5f;
    const auto a = (float)(apertureMetres / lengthMetres * modeAngle * 0.5);
    // Averaging over the aperture's width gives sin(a) / a, which weakens high harmonics. Its
    // limit of 1 stands in near 0, where the division would fail.
    const auto aperture = std::abs (a) < 1e-7f ? 1.0f : std::sin (a) / a;
    return pair * aperture;
}

Complex pickupCoupling (int pickup, const PickupControls& controls, int harmonic, double lengthMetres, double omega)
{
    const auto bridgeSource = sourceGain (bridgeCoil, controls, positionResponse (harmonic, lengthMetres, bridgeCoil));
    const auto neckSource = sourceGain (neckCoil, controls, positionResponse (harmonic, lengthMetres, neckCoil));
    return combine (pickup, controls, omega, bridgeSource, neckSource);
}

float chainGain (int pickup, const PickupControls& controls, double omega)
{
    // A position of 1 leaves only knobs, pickup levels and circuit. The clamp below means that
    // even with the volume at 0 the result is 0.05, not 0.
    const auto response = combine (pickup, controls, omega, sourceGain (bridgeCoil, controls, 1.0f), sourceGain (neckCoil, controls, 1.0f));
    return std::clamp ((float)std::hypot (response.real(), response.imag()), smallestChainGain, largestChainGain);
}
