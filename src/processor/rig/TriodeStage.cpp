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
    integral[0] = 0.0;
    for (int i = 1; i < tableSize; ++i)
        integral[(size_t)i] = integral[(size_t)i - 1] + 0.5 * ((double)plate[(size_t)i - 1] + (double)plate[(size_t)i]);
}

void TriodeStage::prepare (double sampleRate, int oversampling, const TriodeCircuit& circuit, const TriodePlateCurve& curve)
{
    plateCurve = &curve;

    // With a = 1 + source / leak and b = source / conduction ohms, knee w:
    // a g = drive below zero, a g + b g^2 / (2 w) = drive over the knee,
    // a g + b (g - w / 2) = drive above it.
    const auto a = 1.0 + circuit.sourceOhms / circuit.gridLeakOhms;
    const auto b = circuit.sourceOhms / circuit.gridConductionOhms;
    const auto w = circuit.gridConductionKneeVolts;
    belowConduction = (float)(1.0 / a);
    kneeDrive = (float)(a * w + 0.5 * b * w);
    leakTerm = (float)a;
    leakSquared = (float)(a * a);
    kneeSlope = (float)(2.0 * b / w); // 4 x b / (2 w)
    perHalfKneeSlope = (float)(w / b);
    conductionOffset = (float)(0.5 * b * w);
    aboveKnee = (float)(1.0 / (a + b));
    chargePerVolt = (float)(1.0 / (sampleRate * circuit.sourceOhms * circuit.couplingFarads));
    chargeBelowConduction = (float)((1.0 - 1.0 / a) / (sampleRate * circuit.sourceOhms * circuit.couplingFarads));
    chargeGroup = std::max (1, oversampling);
    reset();
}

void TriodeStage::reset()
{
    capacitorVolts = 0.0f;
    lastPosition = TriodePlateCurve::positionOf (0.0f);
    lastArea = plateCurve != nullptr ? plateCurve->areaTo (lastPosition) : 0.0;
}
} // namespace dunmere
