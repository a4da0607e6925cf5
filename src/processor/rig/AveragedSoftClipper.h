#pragma once

#include "engine/rig/EightLanes.h"

#include <cmath>

namespace dunmere
{
// A soft clipper, s(v + bias) - s(bias) with s(x) = x / sqrt(1 + x^2),
// averaged over the straight path from the last input to this one: the
// difference of its antiderivative over the difference of the inputs. Where
// the input moves fast this softens the corners of the clipping, so far less
// of it folds back across the oversampled Nyquist frequency. The curve is
// tanh's shape within a few percent and its antiderivative is a square root,
// so the averaging costs no logarithm. It delays by half a sample.
class AveragedSoftClipper
{
public:
    explicit AveragedSoftClipper (float biasToUse = 0.0f) :
        bias (biasToUse),
        restOffset (clip (biasToUse))
    {
    }

    void reset()
    {
        lastInput = 0.0f;
        lastAntiderivative = antiderivative (0.0f);
    }

    float process (float v)
    {
        const auto averaged = averagedOver (lastInput, lastAntiderivative, v);
        lastInput = v;
        return averaged;
    }

    // In place over a run. No sample's result feeds the next one's, so the
    // samples go eight at a time where the processor has the instructions.
    void process (float* samples, int length);

#if DUNMERE_EIGHT_LANES
    // Eight samples at once, the first the one after the last processed, for
    // loops built for AVX2 and FMA (and only run where the processor has them).
    __attribute__ ((target ("avx2,fma"))) __m256 processEight (__m256 v)
    {
        const auto x = _mm256_add_ps (v, _mm256_set1_ps (bias));
        const auto root = _mm256_sqrt_ps (_mm256_fmadd_ps (x, x, _mm256_set1_ps (1.0f)));
        const auto offset = _mm256_set1_ps (restOffset);
        const auto integral = _mm256_fnmadd_ps (v, offset, root);
        const auto last = eightLanes::eachOneBefore (v, lastInput);
        const auto lastIntegral = eightLanes::eachOneBefore (integral, lastAntiderivative);
        const auto step = _mm256_sub_ps (v, last);
        auto averaged = _mm256_div_ps (_mm256_sub_ps (integral, lastIntegral), step);
        const auto longEnough = _mm256_cmp_ps (eightLanes::magnitudeOf (step), _mm256_set1_ps (smallestStep), _CMP_GT_OQ);
        if (_mm256_movemask_ps (longEnough) != 0xff)
        {
            // The clipper halfway, its root the mean of the two ends' roots.
            const auto half = _mm256_set1_ps (0.5f);
            const auto lastRoot = _mm256_fmadd_ps (last, offset, lastIntegral);
            const auto middle = _mm256_fmadd_ps (half, _mm256_add_ps (v, last), _mm256_set1_ps (bias));
            const auto midway = _mm256_sub_ps (_mm256_div_ps (middle, _mm256_mul_ps (half, _mm256_add_ps (root, lastRoot))), offset);
            averaged = _mm256_blendv_ps (midway, averaged, longEnough);
        }
        lastInput = eightLanes::lastOf (v);
        lastAntiderivative = eightLanes::lastOf (integral);
        return averaged;
    }
#endif

private:
    static constexpr float smallestStep = 1e-3f; // below it the difference quotient loses its digits

    // The clipper averaged from the last input to v; the antiderivative at v
    // replaces the last one. Over a step too small for the difference
    // quotient it is the clipper halfway, s(m) = m / sqrt(1 + m^2), whose
    // root is taken as the mean of the two ends' roots (exact to the square
    // of the step), so that each sample takes one root either way.
    float averagedOver (float last, float& lastArea, float v) const
    {
        const auto step = v - last;
        const auto x = v + bias;
        const auto root = std::sqrt (1.0f + x * x);
        const auto integral = root - v * restOffset;
        const auto lastRoot = lastArea + last * restOffset;
        const auto averaged =
            std::abs (step) > smallestStep ? (integral - lastArea) / step : (0.5f * (v + last) + bias) / (0.5f * (root + lastRoot)) - restOffset;
        lastArea = integral;
        return averaged;
    }

    static float clip (float x) { return x / std::sqrt (1.0f + x * x); }
    float antiderivative (float v) const
    {
        const auto x = v + bias;
        return std::sqrt (1.0f + x * x) - v * restOffset;
    }

    float bias;
    float restOffset;
    float lastInput = 0.0f;
    float lastAntiderivative = 1.0f;
};
} // namespace dunmere
