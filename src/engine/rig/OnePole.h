#pragma once

#include "engine/rig/EightLanes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dunmere
{
// A first-order low-pass on a trapezoidal integrator; the high-pass is its
// input minus its output.
//
// The integrator's state is carried as s' = keep s + (1 - keep) x rather than
// through the integrator's own steps: the same filter, but one multiply and
// one add from state to state, so a run goes twice as fast. With the input's
// share taken as 1 - keep, the low-pass passes DC exactly.
//
// Where the processor has AVX2 and FMA, runs go eight samples at a time: the
// state after the k-th of eight samples is keep^k times the state before
// them plus every input's share carried by keep to that sample, summed
// across the lanes in three steps, so only one multiply and add recurs per
// eight samples.
class OnePole
{
public:
    // The corner, prewarped so that it falls where asked.
    void setCorner (double sampleRate, double hz) { setIntegratorGain (std::tan (std::numbers::pi * std::min (hz, 0.45 * sampleRate) / sampleRate)); }
    // The integrator's gain per sample, g: the pole's angular frequency over
    // twice the sample rate, or the tangent of a prewarped corner.
    void setIntegratorGain (double g)
    {
        gain = (float)(g / (1.0 + g));
        keep = (float)(1.0 - 2.0 * g / (1.0 + g));
        feed = 1.0f - keep;
        auto power = 1.0;
        for (auto& p : keepPowers)
            p = (float)(power *= (double)keep);
    }
    void reset() { state = 0.0f; }

    float lowPass (float x) { return step (x, state); }
    float highPass (float x) { return x - lowPass (x); }

    // In place over a run: the state stays in a register through the loop.
    void highPass (float* samples, int length)
    {
        auto i = 0;
#if DUNMERE_EIGHT_LANES
        if (eightLanes::inUse())
            i = highPassEights (samples, length);
#endif
        auto s = state;
        for (; i < length; ++i)
            samples[i] -= step (samples[i], s);
        state = s;
    }
    // x plus share times x high-passed, in place.
    void addHighPass (float* samples, int length, float share)
    {
        auto i = 0;
#if DUNMERE_EIGHT_LANES
        if (eightLanes::inUse())
            i = addHighPassEights (samples, length, share);
#endif
        auto s = state;
        for (; i < length; ++i)
        {
            const auto x = samples[i];
            samples[i] = x + share * (x - step (x, s));
        }
        state = s;
    }

    // In place over a run, through first and then second, side by side.
    static void lowPassTwice (OnePole& first, OnePole& second, float* samples, int length)
    {
        auto i = 0;
#if DUNMERE_EIGHT_LANES
        if (eightLanes::inUse())
            i = lowPassTwiceEights (first, second, samples, length);
#endif
        auto s1 = first.state;
        auto s2 = second.state;
        for (; i < length; ++i)
            samples[i] = second.step (first.step (samples[i], s1), s2);
        first.state = s1;
        second.state = s2;
    }

private:
#if DUNMERE_EIGHT_LANES
    // Eight samples' low-pass outputs, the state moved on past them.
    __attribute__ ((target ("avx2,fma"))) __m256 lowPassEight (__m256 x)
    {
        auto carried = _mm256_mul_ps (_mm256_set1_ps (feed), x);
        carried = _mm256_fmadd_ps (_mm256_set1_ps (keepPowers[0]), eightLanes::shiftedUp<1> (carried), carried);
        carried = _mm256_fmadd_ps (_mm256_set1_ps (keepPowers[1]), eightLanes::shiftedUp<2> (carried), carried);
        carried = _mm256_fmadd_ps (_mm256_set1_ps (keepPowers[3]), eightLanes::shiftedUp<4> (carried), carried);
        const auto after = _mm256_fmadd_ps (_mm256_loadu_ps (keepPowers), _mm256_set1_ps (state), carried);
        const auto before = eightLanes::eachOneBefore (after, state);
        state = eightLanes::lastOf (after);
        return _mm256_fmadd_ps (_mm256_set1_ps (gain), _mm256_sub_ps (x, before), before);
    }

    // The eight-at-a-time runs over a run's first multiple of eight samples;
    // each says how many samples it took.
    __attribute__ ((target ("avx2,fma"))) int highPassEights (float* samples, int length)
    {
        const auto eights = length - length % 8;
        for (int i = 0; i < eights; i += 8)
        {
            const auto x = _mm256_loadu_ps (samples + i);
            _mm256_storeu_ps (samples + i, _mm256_sub_ps (x, lowPassEight (x)));
        }
        return eights;
    }
    __attribute__ ((target ("avx2,fma"))) int addHighPassEights (float* samples, int length, float share)
    {
        const auto eights = length - length % 8;
        for (int i = 0; i < eights; i += 8)
        {
            const auto x = _mm256_loadu_ps (samples + i);
            _mm256_storeu_ps (samples + i, _mm256_fmadd_ps (_mm256_set1_ps (share), _mm256_sub_ps (x, lowPassEight (x)), x));
        }
        return eights;
    }
    __attribute__ ((target ("avx2,fma"))) static int lowPassTwiceEights (OnePole& first, OnePole& second, float* samples, int length)
    {
        const auto eights = length - length % 8;
        for (int i = 0; i < eights; i += 8)
            _mm256_storeu_ps (samples + i, second.lowPassEight (first.lowPassEight (_mm256_loadu_ps (samples + i))));
        return eights;
    }
#endif

    // One sample from state s: the low-pass's output, and s moved on.
    float step (float x, float& s) const
    {
        const auto y = s + gain * (x - s);
        s = keep * s + feed * x;
        return y;
    }

    float gain = 0.0f; // g / (1 + g), the output's share of the step
    float keep = 1.0f; // the state's share of itself per sample
    float feed = 0.0f; // the input's share of the state
    float state = 0.0f;
    float keepPowers[8] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }; // keep to the first to eighth power
};
} // namespace dunmere
