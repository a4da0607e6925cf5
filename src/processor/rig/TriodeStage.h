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
    static constexpr int tableSize = 4096;
    static constexpr float lowestGridVolts = -24.0f;
    static constexpr float highestGridVolts = 12.0f;
    static constexpr float tableStepsPerVolt = (float)(tableSize - 1) / (highestGridVolts - lowestGridVolts);
    static constexpr float smallestGridStep = 1e-4f; // volts; below it a path's average is its midpoint's swing

public:
    explicit TriodePlateCurve (const TriodeCircuit& circuit);

    // Where a grid voltage falls along the table, in table steps.
    static float positionOf (float gridVolts) { return (gridVolts - lowestGridVolts) * tableStepsPerVolt; }

    // The integral of the interpolated curve from the table's first entry to
    // a position, in volts times table steps; beyond the table the curve is
    // held at its ends. The plate swing averaged over the grid's straight
    // path between two positions is the difference of two of these over the
    // path's length. Integrals reach about a million, so they are summed in
    // double precision, which keeps the digits such a difference needs down
    // to the smallest step.
    double areaTo (float position) const
    {
        if (position >= 0.0f && position < (float)(tableSize - 1)) [[likely]]
            return areaWithin ((int)position, (double)position);
        const auto along = (double)position;
        if (along < 0.0)
            return (double)plate[0] * along;
        return areaWithin (tableSize - 2, (double)(tableSize - 1)) + (double)plate[(size_t)tableSize - 1] * (along - (double)(tableSize - 1));
    }

    // In place over a run of grid volts: the plate swing averaged over the
    // grid's straight path since the sample before (the integral's
    // difference over the grid's), which softens the curve's corners where
    // the grid moves fast and so keeps most of the distortion from folding
    // back. Over a path too short for the quotient's digits it is the swing
    // at the path's middle. The last grid's position and integral carry over
    // from run to run. Each sample needs only the grid before it, so the
    // samples go eight at a time where the processor has the instructions.
    void averageAlongPaths (float* volts, int length, float& lastPosition, double& lastArea) const;

private:
    static constexpr float smallestStep = smallestGridStep * tableStepsPerVolt;

    // The interpolated curve at a position.
    float swingAt (float position) const
    {
        const auto inside = std::clamp (position, 0.0f, (float)(tableSize - 2));
        const auto index = (int)inside;
        const auto fraction = inside - (float)index;
        return plate[(size_t)index] + fraction * (plate[(size_t)index + 1] - plate[(size_t)index]);
    }

    double areaWithin (int cell, double position) const
    {
        const auto fraction = position - (double)cell;
        const auto p0 = (double)plate[(size_t)cell];
        const auto p1 = (double)plate[(size_t)cell + 1];
        return integral[(size_t)cell] + fraction * (p0 + 0.5 * (p1 - p0) * fraction);
    }

    std::array<float, tableSize> plate {};
    std::array<double, tableSize> integral {}; // in volts times table steps, from the first entry
};

class TriodeStage
{
public:
    // The curve must outlive the stage. The stage runs at sampleRate, the
    // host's rate times oversampling.
    void prepare (double sampleRate, int oversampling, const TriodeCircuit& circuit, const TriodePlateCurve& curve);
    void reset();

    // In place over a run: volts of the previous stage's swing in, volts of
    // plate swing out (inverted, as the plate is).
    void process (float* volts, int length)
    {
        // The grid and the coupling capacitor that charges through it: the
        // one recurrence of the stage. The capacitor's charge takes
        // milliseconds to move, so it is held through each host sample's
        // oversampled run and then moved by what that run drew: the run's
        // samples do not wait for each other, and only one sum per host
        // sample runs in turn. (A hold that is not a whole number of host
        // samples would mix the signal with a tone that folds into the audio
        // band; held for one, its products land on the signal's own
        // frequencies.)
        auto capacitor = capacitorVolts;
        for (int start = 0; start < length; start += chargeGroup)
        {
            const auto end = std::min (length, start + chargeGroup);
            auto charge = 0.0f;
            for (int i = start; i < end; ++i)
            {
                const auto drive = volts[i] - capacitor;
                if (drive > 0.0f)
                {
                    const auto grid = conductingGridVolts (drive);
                    charge += (drive - grid) * chargePerVolt;
                    volts[i] = grid;
                }
                else
                {
                    charge += drive * chargeBelowConduction;
                    volts[i] = drive * belowConduction;
                }
            }
            capacitor += charge;
        }
        capacitorVolts = capacitor;

        plateCurve->averageAlongPaths (volts, length, lastPosition, lastArea);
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
    float lastPosition = 0.0f; // the last grid's place along the curve's table
    double lastArea = 0.0;     // the curve's integral to it
    float capacitorVolts = 0.0f;
    float chargePerVolt = 0.0f;         // capacitor volts gained per sample per volt across the source
    float chargeBelowConduction = 0.0f; // the same per volt of drive, while the grid draws no current
    int chargeGroup = 1;                // oversampled samples per host sample
    float belowConduction = 1.0f, kneeDrive = 0.0f, leakTerm = 1.0f, leakSquared = 1.0f, kneeSlope = 1.0f, perHalfKneeSlope = 2.0f;
    float conductionOffset = 0.0f, aboveKnee = 1.0f;
};
} // namespace dunmere
