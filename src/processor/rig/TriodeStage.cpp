/*
 * Works out a triode gain stage: its plate curve is solved by bisection and tabulated once per
 * circuit, and each run of grid volts is then turned into plate swing by differencing the table's
 * running integral. Beside the one-at-a-time loop stands an AVX2 path that takes the leading
 * multiple of eight samples. Both carry the same two values from run to run, the last grid
 * position and the integral up to it, and these must stay a matching pair. The stage has to be
 * prepared with a curve before it processes, since preparing derives the grid and capacitor
 * coefficients from the circuit and then puts the stage at rest.
 */
#include "processor/rig/TriodeStage.h"

#include "engine/rig/EightLanes.h"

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
    // With no plate current the plate sits at the supply, so the answer lies between 0 and supply
    // less cathode volts, 298.5 with the default circuit. The excess below rises with the plate
    // voltage, so one crossing lies in this range and halving closes in on it.
    auto high = c.supplyVolts - c.cathodeVolts;
    for (int i = 0; i < bisections; ++i)
    {
        const auto plateCathode = 0.5 * (low + high);
        // With the defaults, a grid at 0 V and a trial of 200 V, the current is about 0.86 mA and
        // drops 86 V in the load: 200 + 1.5 + 86 - 300 is about -12, so the trial is too low and
        // becomes the new low end.
        const auto excess = plateCathode + c.cathodeVolts + c.plateOhms * korenPlateCurrent (gridCathode, plateCathode) - c.supplyVolts;
        (excess > 0.0 ? high : low) = plateCathode;
    }
    return 0.5 * (low + high) + c.cathodeVolts;
}

#if DUNMERE_EIGHT_LANES
// The curve's table as the eight-at-a-time loops read it.
struct PlateTable
{
    const float* plate;
    const double* integral;
    int size;
    float lowestGridVolts, stepsPerVolt, smallestStep;
};

// The averages of a run's first multiple of eight samples, as the
// one-at-a-time loop works them out (the integrals in double precision,
// the same clamps at the table's ends), with AVX2 and FMA.
__attribute__ ((target ("avx2,fma"))) int averageEightAtATime (const PlateTable& table, float* volts, int length, float& lastPosition, double& lastArea)
{
    const auto lowest = _mm256_set1_ps (table.lowestGridVolts);
    const auto stepsPerVolt = _mm256_set1_ps (table.stepsPerVolt);
    const auto zero = _mm256_setzero_ps();
    const auto lastEntry = _mm256_set1_ps ((float)(table.size - 1));
    const auto lastCellStart = _mm256_set1_ps ((float)(table.size - 2));
    const auto lastCell = _mm256_set1_epi32 (table.size - 2);
    const auto firstSwing = _mm256_set1_ps (table.plate[0]);
    const auto lastSwing = _mm256_set1_ps (table.plate[table.size - 1]);
    const auto half = _mm256_set1_pd (0.5);
    const auto smallest = _mm256_set1_ps (table.smallestStep);

    const auto eights = length - length % 8;
    for (int i = 0; i < eights; i += 8)
    {
        const auto at = _mm256_mul_ps (_mm256_sub_ps (_mm256_loadu_ps (volts + i), lowest), stepsPerVolt);
        const auto inside = _mm256_min_ps (_mm256_max_ps (at, zero), lastEntry);
        // At the top of the table the position truncates to the last entry, which has no
        // neighbour. Held to the cell before it, the fraction becomes 1 and the second gather
        // stays inside the table.
        const auto cell = _mm256_min_epi32 (_mm256_cvttps_epi32 (inside), lastCell);
        const auto fraction = _mm256_sub_ps (inside, _mm256_cvtepi32_ps (cell));
        const auto p0 = _mm256_i32gather_ps (table.plate, cell, 4);
        const auto p1 = _mm256_i32gather_ps (table.plate + 1, cell, 4);
        // Beyond the table the curve is held at its ends; inside it this adds nothing.
        const auto endSwing = _mm256_blendv_ps (lastSwing, firstSwing, _mm256_cmp_ps (at, zero, _CMP_LT_OQ));
        __m256d area[2];
        // The areas need double precision, four to a register, so the eight lanes are worked in
        // two halves.
        for (int h = 0; h < 2; ++h)
        {
            const auto cells = h == 0 ? _mm256_castsi256_si128 (cell) : _mm256_extracti128_si256 (cell, 1);
            const auto f = eightLanes::widen (h, fraction);
            const auto s0 = eightLanes::widen (h, p0);
            const auto rise = _mm256_sub_pd (eightLanes::widen (h, p1), s0);
            // The area under a straight line from the cell's start, as in areaWithin: from 2
            // towards 4 at fraction 0.5 it is 0.5 x (2 + 0.5 x 2 x 0.5) = 1.25.
            const auto within = _mm256_mul_pd (f, _mm256_fmadd_pd (_mm256_mul_pd (half, rise), f, s0));
            const auto beyond = _mm256_sub_pd (eightLanes::widen (h, at), eightLanes::widen (h, inside));
            const auto sum = _mm256_add_pd (_mm256_i32gather_pd (table.integral, cells, 8), within);
            area[h] = _mm256_fmadd_pd (eightLanes::widen (h, endSwing), beyond, sum);
        }

        // Each lane's path starts where the lane before it ends; the first
        // lane's where the last eight ended.
        const auto before = eightLanes::eachOneBefore (at, lastPosition);
        const auto step = _mm256_sub_ps (at, before);
        // Subtract in double precision and only then narrow: near a million, neighbouring floats
        // are 0.0625 apart, which would swamp the area of a short path.
        const auto lowDifference = _mm256_cvtpd_ps (_mm256_sub_pd (area[0], eightLanes::eachOneBefore (area[0], lastArea)));
        const auto highDifference = _mm256_cvtpd_ps (_mm256_sub_pd (area[1], eightLanes::eachOneBefore (area[1], eightLanes::lastOf (area[0]))));
        // Lanes whose grid stood still divide by zero here; the blend below replaces their
        // quotient with the swing at the path's middle.
        auto average = _mm256_div_ps (_mm256_set_m128 (highDifference, lowDifference), step);
        const auto longEnough = _mm256_cmp_ps (eightLanes::magnitudeOf (step), smallest, _CMP_GT_OQ);
        if (_mm256_movemask_ps (longEnough) != 0xff)
        {
            const auto middle = _mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_add_ps (at, before));
            // The same clamp as in swingAt, so that index + 1 is still an entry.
            const auto clamped = _mm256_min_ps (_mm256_max_ps (middle, zero), lastCellStart);
            const auto index = _mm256_cvttps_epi32 (clamped);
            const auto along = _mm256_sub_ps (clamped, _mm256_cvtepi32_ps (index));
            const auto s0 = _mm256_i32gather_ps (table.plate, index, 4);
            const auto s1 = _mm256_i32gather_ps (table.plate + 1, index, 4);
            average = _mm256_blendv_ps (_mm256_fmadd_ps (along, _mm256_sub_ps (s1, s0), s0), average, longEnough);
        }
        _mm256_storeu_ps (volts + i, average);
        lastPosition = eightLanes::lastOf (at);
        lastArea = eightLanes::lastOf (area[1]);
    }
    // The caller carries on from this sample with the remaining seven or fewer.
    return eights;
}
#endif
} // namespace

double korenPlateCurrent (double gridCathodeVolts, double plateCathodeVolts)
{
    // Also makes the lower end of platePoint's search a point without current.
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
    // The grid is measured from ground and rests at 0 V. Subtracting the plate's voltage there
    // makes silence give a swing of zero.
    const auto rest = platePoint (circuit, 0.0);
    for (int i = 0; i < tableSize; ++i)
    {
        const auto grid = (double)lowestGridVolts + (double)i / (double)tableStepsPerVolt;
        plate[(size_t)i] = (float)(platePoint (circuit, grid) - rest);
    }
    integral[0] = 0.0;
    // The trapezoid is exact for the straight lines between entries, so areaTo runs on without a
    // jump from one cell to the next.
    for (int i = 1; i < tableSize; ++i)
        integral[(size_t)i] = integral[(size_t)i - 1] + 0.5 * ((double)plate[(size_t)i - 1] + (double)plate[(size_t)i]);
}

void TriodePlateCurve::averageAlongPaths (float* volts, int length, float& lastPosition, double& lastArea) const
{
    auto done = 0;
#if DUNMERE_EIGHT_LANES
    if (eightLanes::inUse())
        done = averageEightAtATime (
            { plate.data(), integral.data(), tableSize, lowestGridVolts, tableStepsPerVolt, smallestStep }, volts, length, lastPosition, lastArea);
#endif
    // Read only after the eight-lane path has moved both on to its last sample.
    auto previousPosition = lastPosition;
    auto previousArea = lastArea;
    for (int i = done; i < length; ++i)
    {
        const auto position = positionOf (volts[i]);
        const auto area = areaTo (position);
        const auto step = position - previousPosition;
        // With 113.75 table steps per volt the limit is about 0.0114 steps. A steady grid has a
        // step of zero and so takes the midpoint branch instead of dividing by it.
        volts[i] = std::abs (step) > smallestStep ? (float)(area - previousArea) / step : swingAt (0.5f * (position + previousPosition));
        previousPosition = position;
        previousArea = area;
    }
    lastPosition = previousPosition;
    lastArea = previousArea;
}

// The sample rate, the circuit's resistances, its capacitance and the knee are all divisors here,
// so they must be above zero. The curve is kept by address and has to be set before reset, which
// reads the integral from it.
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
    // With the defaults a is 1.068, b is 34 and w is 1, so the knee ends at a drive of 18.068.
    // Both formulas give a grid of 1 V there: (35.068 - 1.068) / 34 and (18.068 + 17) / 35.068.
    kneeDrive = (float)(a * w + 0.5 * b * w);
    leakTerm = (float)a;
    leakSquared = (float)(a * a);
    kneeSlope = (float)(2.0 * b / w); // 4 x b / (2 w)
    perHalfKneeSlope = (float)(w / b);
    conductionOffset = (float)(0.5 * b * w);
    aboveKnee = (float)(1.0 / (a + b));
    chargePerVolt = (float)(1.0 / (sampleRate * circuit.sourceOhms * circuit.couplingFarads));
    // Below conduction the grid is drive / a, so the source resistance holds drive x (1 - 1 / a),
    // and that sets the current into the capacitor.
    chargeBelowConduction = (float)((1.0 - 1.0 / a) / (sampleRate * circuit.sourceOhms * circuit.couplingFarads));
    // At zero the loop in process would never advance.
    chargeGroup = std::max (1, oversampling);
    reset();
}

void TriodeStage::reset()
{
    capacitorVolts = 0.0f;
    // Position and integral are set together for a grid at 0 V. If they disagreed, the first
    // path's average would contain a false area.
    lastPosition = TriodePlateCurve::positionOf (0.0f);
    lastArea = plateCurve != nullptr ? plateCurve->areaTo (lastPosition) : 0.0;
}
} // namespace dunmere
