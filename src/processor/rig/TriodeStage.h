#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace dunmere
{
// A common-cathode 12AX7 stage: the coupling capacitor and grid leak in
// front, grid current when the grid is driven positive (which charges the
// coupling capacitor and pulls the bias down: blocking), and the plate on its
// load line. The plate voltage follows Koren's triode equations, solved on
// the load line once per grid voltage when the stage is prepared; per sample
// the stage looks the solution up.
struct TriodeCircuit
{
    double supplyVolts = 300.0;           // B+ at the plate resistor
    double plateOhms = 100e3;             // plate load
    double cathodeVolts = 1.5;            // bias across the bypassed cathode resistor
    double couplingFarads = 22e-9;        // from the previous stage
    double gridLeakOhms = 1e6;            // grid to ground
    double sourceOhms = 68e3;             // previous plate and grid stopper
    double gridConductionOhms = 2e3;      // grid to cathode once the grid conducts
    double gridConductionKneeVolts = 1.0; // over which the grid's conduction sets in
};

// Koren's 12AX7: plate current (amps) for grid-cathode and plate-cathode volts.
double korenPlateCurrent (double gridCathodeVolts, double plateCathodeVolts);

// The plate's swing from rest against the grid voltage, solved on the load
// line once for a circuit (it does not depend on the sample rate).
class TriodePlateCurve
{
public:
    explicit TriodePlateCurve (const TriodeCircuit& circuit);

    float plateSwing (float gridVolts) const
    {
        const auto position = std::clamp ((gridVolts - lowestGridVolts) * tableStepsPerVolt, 0.0f, (float)(tableSize - 2));
        const auto index = (int)position;
        const auto fraction = position - (float)index;
        return plate[(size_t)index] + fraction * (plate[(size_t)index + 1] - plate[(size_t)index]);
    }

    // The integral of the plate swing over the grid voltage from the table's
    // lowest grid voltage, exact for the interpolated curve; beyond the table
    // the curve is held at its ends.
    double plateIntegral (float gridVolts) const
    {
        const auto position = ((double)gridVolts - (double)lowestGridVolts) * (double)tableStepsPerVolt;
        if (position <= 0.0)
            return (double)plate[0] * position / (double)tableStepsPerVolt;
        const auto last = (double)(tableSize - 1);
        if (position >= last)
            return integral[(size_t)tableSize - 1] + (double)plate[(size_t)tableSize - 1] * (position - last) / (double)tableStepsPerVolt;
        const auto index = (int)position;
        const auto f = position - (double)index;
        const auto p0 = (double)plate[(size_t)index];
        const auto p1 = (double)plate[(size_t)index + 1];
        return integral[(size_t)index] + (p0 * f + 0.5 * (p1 - p0) * f * f) / (double)tableStepsPerVolt;
    }

private:
    static constexpr int tableSize = 4096;
    static constexpr float lowestGridVolts = -24.0f;
    static constexpr float highestGridVolts = 12.0f;
    static constexpr float tableStepsPerVolt = (float)(tableSize - 1) / (highestGridVolts - lowestGridVolts);

    std::array<float, tableSize> plate {};
    std::array<double, tableSize> integral {};
};

class TriodeStage
{
public:
    // The curve must outlive the stage.
    void prepare (double sampleRate, const TriodeCircuit& circuit, const TriodePlateCurve& curve);
    void reset();

    // Volts of the previous stage's swing in, volts of plate swing out
    // (inverted, as the plate is).
    float process (float volts)
    {
        const auto drive = volts - capacitorVolts;
        const auto grid = gridVolts (drive);
        capacitorVolts += (drive - grid) * chargePerVolt;

        // The plate swing averaged over the grid's path since the last
        // sample (the integral's difference over the grid's), which softens
        // the curve's corners where the grid moves fast and so keeps most of
        // the distortion from folding back.
        const auto step = grid - lastGrid;
        const auto area = plateCurve->plateIntegral (grid);
        const auto swing = std::abs (step) > smallestGridStep ? (float)((area - lastArea) / (double)step) : plateCurve->plateSwing (0.5f * (grid + lastGrid));
        lastGrid = grid;
        lastArea = area;
        return swing;
    }

private:
    // The grid node: (drive - grid) / source = grid / leak + conduction(grid).
    // The grid draws no current below zero volts, then a current that grows
    // with the square of the grid voltage over the knee, then linearly
    // through the conduction resistance: smooth in value and slope.
    float gridVolts (float drive) const
    {
        if (drive <= 0.0f)
            return drive * belowConduction;
        if (drive < kneeDrive)
            return (std::sqrt (leakTerm * leakTerm + kneeSlope * drive) - leakTerm) / (0.5f * kneeSlope);
        return (drive + conductionOffset) * aboveKnee;
    }

    static constexpr float smallestGridStep = 1e-4f; // volts; below it the averaging loses its digits

    const TriodePlateCurve* plateCurve = nullptr;
    float lastGrid = 0.0f;
    double lastArea = 0.0;
    float capacitorVolts = 0.0f;
    float chargePerVolt = 0.0f; // capacitor volts gained per sample per volt across the source
    float belowConduction = 1.0f, kneeDrive = 0.0f, leakTerm = 1.0f, kneeSlope = 1.0f, conductionOffset = 0.0f, aboveKnee = 1.0f;
};
} // namespace dunmere
