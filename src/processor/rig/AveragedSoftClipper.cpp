#include "processor/rig/AveragedSoftClipper.h"

#include "engine/modes/ModeKernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define DUNMERE_CLIPPER_EIGHTS 1
#endif

namespace dunmere
{
namespace
{
#if DUNMERE_CLIPPER_EIGHTS
struct ClipperShape
{
    float bias, restOffset, smallestStep;
};

// The averages of a run's first multiple of eight samples, with AVX2 and
// FMA. Pieces of 64 samples first take every input's antiderivative (its
// square root), then every average from each sample's antiderivative and
// the one before.
__attribute__ ((target ("avx2,fma"))) int clipEightAtATime (const ClipperShape& shape, float* samples, int length, float& lastInput, float& lastArea)
{
    constexpr int piece = 64;
    float input[piece + 1];
    float area[piece + 1];
    const auto bias = _mm256_set1_ps (shape.bias);
    const auto restOffset = _mm256_set1_ps (shape.restOffset);
    const auto one = _mm256_set1_ps (1.0f);
    const auto half = _mm256_set1_ps (0.5f);
    const auto smallest = _mm256_set1_ps (shape.smallestStep);
    const auto magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));

    const auto eights = length - length % 8;
    for (int start = 0; start < eights; start += piece)
    {
        const auto n = eights - start < piece ? eights - start : piece;
        auto* run = samples + start;
        input[0] = lastInput;
        area[0] = lastArea;
        for (int i = 0; i < n; i += 8)
        {
            const auto v = _mm256_loadu_ps (run + i);
            const auto x = _mm256_add_ps (v, bias);
            const auto root = _mm256_sqrt_ps (_mm256_fmadd_ps (x, x, one));
            _mm256_storeu_ps (input + i + 1, v);
            _mm256_storeu_ps (area + i + 1, _mm256_fnmadd_ps (v, restOffset, root));
        }
        for (int i = 0; i < n; i += 8)
        {
            const auto v = _mm256_loadu_ps (input + i + 1);
            const auto last = _mm256_loadu_ps (input + i);
            const auto integral = _mm256_loadu_ps (area + i + 1);
            const auto lastIntegral = _mm256_loadu_ps (area + i);
            const auto step = _mm256_sub_ps (v, last);
            auto averaged = _mm256_div_ps (_mm256_sub_ps (integral, lastIntegral), step);
            const auto longEnough = _mm256_cmp_ps (_mm256_and_ps (step, magnitude), smallest, _CMP_GT_OQ);
            if (_mm256_movemask_ps (longEnough) != 0xff)
            {
                // The clipper halfway, its root the mean of the two ends' roots.
                const auto root = _mm256_fmadd_ps (v, restOffset, integral);
                const auto lastRoot = _mm256_fmadd_ps (last, restOffset, lastIntegral);
                const auto middle = _mm256_fmadd_ps (half, _mm256_add_ps (v, last), bias);
                const auto midway = _mm256_sub_ps (_mm256_div_ps (middle, _mm256_mul_ps (half, _mm256_add_ps (root, lastRoot))), restOffset);
                averaged = _mm256_blendv_ps (midway, averaged, longEnough);
            }
            _mm256_storeu_ps (run + i, averaged);
        }
        lastInput = input[n];
        lastArea = area[n];
    }
    return eights;
}
#endif
} // namespace

void AveragedSoftClipper::process (float* samples, int length)
{
    auto done = 0;
#if DUNMERE_CLIPPER_EIGHTS
    if (activeInstructionSet() != InstructionSet::baseline)
        done = clipEightAtATime ({ bias, restOffset, smallestStep }, samples, length, lastInput, lastAntiderivative);
#endif
    auto input = lastInput;
    auto area = lastAntiderivative;
    for (int i = done; i < length; ++i)
    {
        const auto v = samples[i];
        samples[i] = averagedOver (input, area, v);
        input = v;
    }
    lastInput = input;
    lastAntiderivative = area;
}
} // namespace dunmere
