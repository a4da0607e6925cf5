/*
 * Reduces the selected pickup wiring to one bounded gain at a single frequency, taking the complex
 * response from the ModeLaws.h circuit functions.
 */
#include "engine/modes/PickupCircuit.h"
#include "engine/modes/ModeLaws.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
float chainGain (int pickup, const PickupControls& controls, double omega)
{
    const auto k = circuitConstants (pickup, controls);
    // The volume knob only scales the source; its pot loads the circuit by a fixed conductance at
    // any setting.
    const auto source = [&controls] (int coil) { return volumeOf (coil, controls) * (double)pickupLevels[(unsigned)coil]; };
    ComplexValue response { 0.0, 0.0 };
    switch (pickup)
    {
    case bridgePickup:
        response = scaled (singleTransfer (k, bridgeCoil, omega), source (bridgeCoil));
        break;
    case neckPickup:
        response = scaled (singleTransfer (k, neckCoil, omega), source (neckCoil));
        break;
    case bothPickups:
        response = pairCoupling (k, omega, source (bridgeCoil), source (neckCoil));
        break;
    default:
        break;
    }
    // A volume at 0 or an unknown selector gives a zero response, which comes out as
    // smallestChainGain.
    return std::clamp ((float)std::hypot (response.re, response.im), smallestChainGain, largestChainGain);
}
} // namespace dunmere
