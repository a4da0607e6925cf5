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
    double supplyVolts = 300.0;            // B+ at the plate resistor
    double plateOhms = 100e3;              // plate load
    double cathodeVolts = 1.5;             // bias across the bypassed cathode resistor
    double couplingFarads = 22e-9;         // from the previous stage
    double gridLeakOhms = 1e6;             // grid to ground
    double sourceOhms = 68e3;              // previous plate and grid stopper
    double gridConductionOhms = 2e3;       // grid to cathode once the grid conducts
    double gridConductionKneeVolts = 0.01; // how softly the grid starts to conduct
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

private:
    static constexpr int tableSize = 4096;
    static constexpr float lowestGridVolts = -24.0f;
    static constexpr float highestGridVolts = 12.0f;
    static constexpr float tableStepsPerVolt = (float)(tableSize - 1) / (highestGridVolts - lowestGridVolts);

    std::array<float, tableSize> plate {};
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
        const auto grid = (driveToGrid * drive - kneeToGrid * std::sqrt (drive * drive + kneeTerm)) * gridScale;
        capacitorVolts += (drive - grid) * chargePerVolt;
        return plateCurve->plateSwing (grid);
    }

private:
    const TriodePlateCurve* plateCurve = nullptr;
    float capacitorVolts = 0.0f;
    float chargePerVolt = 0.0f; // capacitor volts gained per sample per volt across the source
    float driveToGrid = 1.0f, kneeToGrid = 0.0f, kneeTerm = 0.0f, gridScale = 1.0f;
};
} // namespace dunmere
