#include "processor/rig/TriodeStage.h"

namespace dunmere
{
namespace
{
// Koren's fit of the 12AX7.
constexpr double amplification = 100.0;
constexpr double exponent = 1.4;
constexpr double kg1 = 1060.0;
constexpr double kp = 600.0;
constexpr double kvb = 300.0;
constexpr int bisections = 48; // a billionth of the supply

// The plate voltage on the load line: supply - plate current x plate load.
double platePoint (const TriodeCircuit& c, double gridVolts)
{
    const auto gridCathode = gridVolts - c.cathodeVolts;
    auto low = 0.0;
    auto high = c.supplyVolts - c.cathodeVolts;
    for (int i = 0; i < bisections; ++i)
    {
        const auto plateCathode = 0.5 * (low + high);
        const auto excess = plateCathode + c.cathodeVolts + c.plateOhms * korenPlateCurrent (gridCathode, plateCathode) - c.supplyVolts;
        (excess > 0.0 ? high : low) = plateCathode;
    }
    return 0.5 * (low + high) + c.cathodeVolts;
}
} // namespace

double korenPlateCurrent (double gridCathodeVolts, double plateCathodeVolts)
{
    if (plateCathodeVolts <= 0.0)
        return 0.0;
    const auto argument = kp * (1.0 / amplification + gridCathodeVolts / std::sqrt (kvb + plateCathodeVolts * plateCathodeVolts));
    // log(1 + e^x), without overflow for large x.
    const auto softPlus = argument > 30.0 ? argument : std::log1p (std::exp (argument));
    const auto e1 = plateCathodeVolts / kp * softPlus;
    return e1 > 0.0 ? 2.0 * std::pow (e1, exponent) / kg1 : 0.0;
}

TriodePlateCurve::TriodePlateCurve (const TriodeCircuit& circuit)
{
    const auto rest = platePoint (circuit, 0.0);
    for (int i = 0; i < tableSize; ++i)
    {
        const auto grid = (double)lowestGridVolts + (double)i / (double)tableStepsPerVolt;
        plate[(size_t)i] = (float)(platePoint (circuit, grid) - rest);
    }
}

void TriodeStage::prepare (double sampleRate, const TriodeCircuit& circuit, const TriodePlateCurve& curve)
{
    plateCurve = &curve;

    // The grid node: (drive - grid) / source = grid / leak + conduction(grid),
    // conduction(v) = (v + sqrt(v^2 + knee^2)) / (2 x conduction ohms), a soft
    // diode. Squaring gives a quadratic whose lower root is the grid voltage.
    const auto alpha = 1.0 + circuit.sourceOhms / circuit.gridLeakOhms;
    const auto beta = circuit.sourceOhms / circuit.gridConductionOhms;
    const auto c = alpha + 0.5 * beta;
    const auto a = alpha * (alpha + beta);
    driveToGrid = (float)c;
    kneeToGrid = (float)(0.5 * beta);
    kneeTerm = (float)(a * circuit.gridConductionKneeVolts * circuit.gridConductionKneeVolts);
    gridScale = (float)(1.0 / a);
    chargePerVolt = (float)(1.0 / (sampleRate * circuit.sourceOhms * circuit.couplingFarads));
    reset();
}

void TriodeStage::reset() { capacitorVolts = 0.0f; }
} // namespace dunmere
