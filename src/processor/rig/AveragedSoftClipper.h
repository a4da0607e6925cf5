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
        const auto step = v - lastInput;
        const auto integral = antiderivative (v);
        const auto averaged = std::abs (step) > smallestStep ? (integral - lastAntiderivative) / step : clip (0.5f * (v + lastInput) + bias) - restOffset;
        lastInput = v;
        lastAntiderivative = integral;
        return averaged;
    }

private:
    static constexpr float smallestStep = 1e-3f; // below it the difference quotient loses its digits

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
