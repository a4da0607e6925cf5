#pragma once

#include <cmath>
#include <numbers>

namespace dunmere
{
// tanh(v + bias) - tanh(bias), averaged over the straight path from the last
// input to this one: the difference of its antiderivative over the
// difference of the inputs. Where the input moves fast this softens the
// corners of the clipping, so far less of it folds back across the
// oversampled Nyquist frequency. It delays by half a sample.
class AveragedTanh
{
public:
    explicit AveragedTanh (float biasToUse = 0.0f) :
        bias (biasToUse),
        restOffset (std::tanh (biasToUse))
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
        const auto averaged = std::abs (step) > smallestStep ? (integral - lastAntiderivative) / step : std::tanh (0.5f * (v + lastInput) + bias) - restOffset;
        lastInput = v;
        lastAntiderivative = integral;
        return averaged;
    }

private:
    static constexpr float smallestStep = 1e-3f; // below it the difference quotient loses its digits

    // log cosh(v + bias) - v tanh(bias), without overflow.
    float antiderivative (float v) const
    {
        const auto a = std::abs (v + bias);
        return a + std::log1p (std::exp (-2.0f * a)) - std::numbers::ln2_v<float> - v * restOffset;
    }

    float bias;
    float restOffset;
    float lastInput = 0.0f;
    float lastAntiderivative = 0.0f;
};
} // namespace dunmere
