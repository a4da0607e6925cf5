#pragma once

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
