/*
 * Checks the pickup circuit against known resonance peaks, gains and limits, and its coupling
 * against a product worked out from the parts. The helpers form a single coil's transfer from
 * coilImpedance and loadAdmittance and scan it over frequency to find the peak. The later tests go
 * through pickupCoupling and chainGain, which take a pickup selector, and cover volume at zero,
 * both pickups together and selectors that match no pickup.
 */
#include "engine/EngineTestSupport.h"
#include "engine/modes/ModeLaws.h"
#include "engine/modes/ScalarReference.h"

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
// The circuit functions take radians per second, while the cases here are written in hertz.
double angular (double hz) { return 2.0 * std::numbers::pi * hz; }

// What a single pickup's coil delivers into everything it drives.
Complex singleTransfer (int coil, const PickupControls& controls, double hz)
{
    const auto omega = angular (hz);
    // A voltage divider: coil impedance Z feeding load admittance Y passes 1 / (1 + ZY). The two
    // flags connect just this coil's own controls to the load.
    return 1.0 / (1.0 + coilImpedance (coil, omega) * loadAdmittance (controls, omega, coil == bridgeCoil, coil == neckCoil));
}

struct Peak
{
    double hz = 0.0;
    double magnitude = 0.0;
};

// Finds the peak by brute force in 0.5 Hz steps, and keeps the lower frequency on a tie. The step
// is well inside the tolerance of the cases: 0.5 percent of 451 Hz is about 2.3 Hz.
Peak resonance (int coil, const PickupControls& controls)
{
    Peak peak;
    for (double hz = 50.0; hz < 10000.0; hz += 0.5)
    {
        const auto m = std::abs (singleTransfer (coil, controls, hz));
        if (m > peak.magnitude)
            peak = { hz, m };
    }
    return peak;
}

PickupControls withBridgeTone (float tone)
{
    auto c = openControls;
    c.bridgeTone = tone;
    return c;
}
} // namespace

TEST (PickupCircuit, ResonancePeaksOfCoilsAndToneSettings)
{
    struct Case
    {
        const char* name;
        int coil;
        PickupControls controls;
        double peakHz;
        double peakMagnitude;
    };
    // At tone 0 the tone capacitor is left with just its fixed series resistor, which pulls the
    // bridge peak down from 2890 Hz to 451 Hz.
    const Case cases[] { { "bridge", bridgeCoil, openControls, 2890.0, 1.61 },
                         { "neck", neckCoil, openControls, 3075.0, 1.68 },
                         { "bridge tone 0", bridgeCoil, withBridgeTone (0.0f), 451.0, 1.54 },
                         { "bridge tone 5", bridgeCoil, withBridgeTone (5.0f), 2651.0, 1.27 } };
    for (const auto& c : cases)
    {
        const auto peak = resonance (c.coil, c.controls);
        EXPECT_NEAR (peak.hz, c.peakHz, c.peakHz * 0.005) << c.name;
        EXPECT_NEAR (peak.magnitude, c.peakMagnitude, 0.005) << c.name;
    }
}

TEST (PickupCircuit, TransferAwayFromResonance)
{
    EXPECT_NEAR (std::abs (singleTransfer (bridgeCoil, openControls, 100.0)), 0.964, 0.0005);
    // 3000 Hz lies far above the 451 Hz peak of this setting, so little gets through, although it
    // is close to the peak with open controls.
    EXPECT_NEAR (std::abs (singleTransfer (bridgeCoil, withBridgeTone (0.0f), 3000.0)), 0.026, 0.0005);
}

TEST (PickupCircuit, SinglePickupCouplingIsPositionTimesTransfer)
{
    const auto length = vibratingLength (0, 45.0);
    const auto omega = angular (700.0);
    for (int coil : { bridgeCoil, neckCoil })
    {
        const auto selector = coil == bridgeCoil ? bridgePickup : neckPickup;
        // The float product is formed first and then widened, as the coupling does it; multiplying
        // in double would round differently and could miss the 1e-12 tolerance. No volume factor
        // appears, since it is 1 with open controls.
        const auto expected = (double)(positionResponse (3, length, coil) * pickupLevels[(size_t)coil]) * singleTransfer (coil, openControls, 700.0);
        const auto coupling = pickupCoupling (selector, openControls, 3, length, omega);
        EXPECT_NEAR (coupling.real(), expected.real(), 1e-12);
        EXPECT_NEAR (coupling.imag(), expected.imag(), 1e-12);
    }
    EXPECT_FLOAT_EQ (pickupLevels[neckCoil], 0.9025f);
}

TEST (PickupCircuit, ChainGainIsClampedForSinglePickupsAndFullForBoth)
{
    struct Case
    {
        int pickup;
        double hz;
        float expected;
        float tolerance;
    };
    // A tolerance of zero demands the limit itself: 1.35 for the single pickups, and 0.05 for
    // selectors that match no pickup. Both pickups together land between the limits, so there the
    // value varies with frequency.
    const Case cases[] { { bridgePickup, 3200.0, 1.35f, 0.0f },
                         { bridgePickup, 2600.0, 1.35f, 0.0f },
                         { neckPickup, 3200.0, 1.35f, 0.0f },
                         { neckPickup, 2600.0, 1.35f, 0.0f },
                         { bothPickups, 3200.0, 1.237f, 0.001f },
                         { bothPickups, 2600.0, 1.127f, 0.001f },
                         { 3, 3200.0, 0.05f, 0.0f },
                         { -1, 2600.0, 0.05f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (chainGain (c.pickup, openControls, angular (c.hz)), c.expected, c.tolerance) << "pickup " << c.pickup << " at " << c.hz << " Hz";
}

TEST (PickupCircuit, VolumeTaper)
{
    // Half way round gives about 0.5 to the power 1.75, well below half the gain. Settings outside
    // 0 to 10 are held at the ends.
    EXPECT_NEAR (volumeTaper (5.0), 0.2973, 0.00005);
    EXPECT_EQ (volumeTaper (0.0), 0.0);
    EXPECT_EQ (volumeTaper (10.0), 1.0);
    EXPECT_EQ (volumeTaper (-3.0), 0.0);
    EXPECT_EQ (volumeTaper (12.0), 1.0);
}

TEST (PickupCircuit, VolumeZeroSilencesOnlyThatPickup)
{
    auto controls = openControls;
    controls.bridgeVolume = 0.0f;
    const auto length = vibratingLength (1, 45.0);
    const auto omega = angular (440.0);

    // Exactly zero, not merely small, because the taper at 0 multiplies the source.
    EXPECT_EQ (std::abs (pickupCoupling (bridgePickup, controls, 2, length, omega)), 0.0);
    EXPECT_EQ (chainGain (bridgePickup, controls, angular (3200.0)), 0.05f);

    // With Both, the neck still sounds, loaded by the dead bridge coil in parallel.
    const auto both = pickupCoupling (bothPickups, controls, 2, length, omega);
    const auto neckAlone = pickupCoupling (neckPickup, controls, 2, length, omega);
    // The first check shows that the neck is still heard, the second that the result differs from
    // the neck alone by more than 5 percent, which is the effect of the added load.
    EXPECT_GT (std::abs (both), 0.1 * std::abs (neckAlone));
    EXPECT_GT (std::abs (both - neckAlone), 0.05 * std::abs (neckAlone));
}

TEST (PickupCircuit, UnknownSelectorGivesNoCoupling)
{
    EXPECT_EQ (std::abs (pickupCoupling (3, openControls, 1, scaleLengthMetres, angular (82.0))), 0.0);
    EXPECT_EQ (std::abs (pickupCoupling (-1, openControls, 1, scaleLengthMetres, angular (82.0))), 0.0);
}

TEST (PickupCircuit, PositionResponseFollowsTheModeShapeUnderTheCoils)
{
    // Mode 1 of the open string: both bridge coils near the end, small but positive.
    const auto first = positionResponse (1, scaleLengthMetres, bridgeCoil);
    // The sine at the pickup's centre approximates the average of its two coils; the tolerance of
    // 0.002 covers their spacing and the aperture.
    EXPECT_NEAR (first, std::sin (std::numbers::pi * 0.0415 / scaleLengthMetres), 0.002);
    EXPECT_GT (positionResponse (1, scaleLengthMetres, neckCoil), first);

    // A mode with a node midway between the neck coils on a string of length
    // 2 * 0.1585 m: harmonic 2 has its node at the centre, the coils sit
    // symmetrically either side and cancel.
    EXPECT_NEAR (positionResponse (2, 2.0 * 0.1585, neckCoil), 0.0f, 1e-6f);
}
} // namespace dunmere
