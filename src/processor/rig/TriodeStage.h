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

    // The plate swing averaged over the grid's straight path between two
    // voltages: the integral of the interpolated curve over the path, divided
    // by its length; beyond the table the curve is held at its ends. On one
    // straight piece of the curve the average is the value halfway; across
    // pieces the integral's whole cells come from the table and only the two
    // part cells are summed, all small numbers, so single precision keeps
    // the digits a difference of two whole integrals would lose.
    float averagedSwing (float fromGrid, float toGrid) const
    {
        const auto from = (fromGrid - lowestGridVolts) * tableStepsPerVolt;
        const auto to = (toGrid - lowestGridVolts) * tableStepsPerVolt;
        const auto fromCell = pieceOf (from);
        const auto toCell = pieceOf (to);
        if (fromCell == toCell && fromCell == tableSize - 1)
            return plate[(size_t)tableSize - 1];
        if (fromCell == toCell || std::abs (toGrid - fromGrid) <= smallestGridStep)
            return plateSwing (0.5f * (fromGrid + toGrid));
        const auto wholeCells = (float)(integral[(size_t)std::clamp (toCell, 0, tableSize - 1)] - integral[(size_t)std::clamp (fromCell, 0, tableSize - 1)]);
        const auto area = wholeCells + partOfPiece (toCell, to) - partOfPiece (fromCell, from);
        return area / (to - from);
    }

private:
    static constexpr int tableSize = 4096;
    static constexpr float lowestGridVolts = -24.0f;
    static constexpr float highestGridVolts = 12.0f;
    static constexpr float tableStepsPerVolt = (float)(tableSize - 1) / (highestGridVolts - lowestGridVolts);
    static constexpr float smallestGridStep = 1e-4f; // volts; below it the difference quotient loses its digits

    // The straight piece a table position lies on: -1 below the table (held
    // at its first value), tableSize - 1 above it (held at its last), else
    // the cell from that index to the next.
    static int pieceOf (float position) { return position < 0.0f ? -1 : position >= (float)(tableSize - 1) ? tableSize - 1 : (int)position; }

    // The integral in table steps from the piece's start (the table's first
    // entry for the piece below it) to the position.
    float partOfPiece (int piece, float position) const
    {
        if (piece < 0)
            return plate[0] * position;
        if (piece == tableSize - 1)
            return plate[(size_t)tableSize - 1] * (position - (float)(tableSize - 1));
        const auto f = position - (float)piece;
        const auto p0 = plate[(size_t)piece];
        return p0 * f + 0.5f * (plate[(size_t)piece + 1] - p0) * f * f;
    }

    std::array<float, tableSize> plate {};
    std::array<double, tableSize> integral {}; // in volts times table steps, from the first entry
};

class TriodeStage
{
public:
    // The curve must outlive the stage.
    void prepare (double sampleRate, const TriodeCircuit& circuit, const TriodePlateCurve& curve);
    void reset();

    // In place over a run: volts of the previous stage's swing in, volts of
    // plate swing out (inverted, as the plate is).
    void process (float* volts, int length)
    {
        // The grid and the coupling capacitor that charges through it: the
        // one recurrence of the stage.
        // Below conduction, the usual case, the charge follows from the drive
        // alone, and the capacitor's next voltage is one multiply and one add
        // from its last, which keeps the recurrence short.
        auto capacitor = capacitorVolts;
        for (int i = 0; i < length; ++i)
        {
            const auto drive = volts[i] - capacitor;
            if (drive <= 0.0f)
            {
                capacitor = capacitor * keepBelowConduction + volts[i] * chargeBelowConduction;
                volts[i] = drive * belowConduction;
                continue;
            }
            const auto grid = conductingGridVolts (drive);
            capacitor += (drive - grid) * chargePerVolt;
            volts[i] = grid;
        }
        capacitorVolts = capacitor;

        // The plate swing averaged over the grid's path since the last
        // sample (the integral's difference over the grid's), which softens
        // the curve's corners where the grid moves fast and so keeps most of
        // the distortion from folding back. Each sample needs only the grid
        // before it, so this loop's iterations overlap.
        auto previousGrid = lastGrid;
        for (int i = 0; i < length; ++i)
        {
            const auto grid = volts[i];
            volts[i] = plateCurve->averagedSwing (previousGrid, grid);
            previousGrid = grid;
        }
        lastGrid = previousGrid;
    }

private:
    // The grid node: (drive - grid) / source = grid / leak + conduction(grid).
    // The grid draws no current below zero volts, then a current that grows
    // with the square of the grid voltage over the knee, then linearly
    // through the conduction resistance: smooth in value and slope. This is
    // the grid for a positive drive; below zero it is drive x belowConduction.
    float conductingGridVolts (float drive) const
    {
        if (drive < kneeDrive)
            return (std::sqrt (leakSquared + kneeSlope * drive) - leakTerm) * perHalfKneeSlope;
        return (drive + conductionOffset) * aboveKnee;
    }

    const TriodePlateCurve* plateCurve = nullptr;
    float lastGrid = 0.0f;
    float capacitorVolts = 0.0f;
    float chargePerVolt = 0.0f;         // capacitor volts gained per sample per volt across the source
    float chargeBelowConduction = 0.0f; // the same per volt of drive, while the grid draws no current
    float keepBelowConduction = 1.0f;   // 1 - chargeBelowConduction: the capacitor's share of itself
    float belowConduction = 1.0f, kneeDrive = 0.0f, leakTerm = 1.0f, leakSquared = 1.0f, kneeSlope = 1.0f, perHalfKneeSlope = 2.0f;
    float conductionOffset = 0.0f, aboveKnee = 1.0f;
};
} // namespace dunmere
