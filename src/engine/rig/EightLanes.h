#pragma once

// Helpers for loops that take eight samples at a time with AVX2 and FMA,
// built for them with the target attribute and run only where the mode
// loops' choice of instruction set says the processor has them.
#if defined(__GNUC__) && defined(__x86_64__)
#include "engine/modes/ModeKernels.h"

#include <immintrin.h>
#define DUNMERE_EIGHT_LANES 1

namespace dunmere::eightLanes
{
// Whether the eight-lane loops run: the mode loops run wider than the
// baseline (AVX2 with FMA or more).
inline bool inUse() { return activeInstructionSet() != InstructionSet::baseline; }

// The lanes moved up by one, the first taking the one before them.
__attribute__ ((target ("avx2,fma"))) inline __m256 eachOneBefore (__m256 lanes, float before)
{
    const auto moved = _mm256_permutevar8x32_ps (lanes, _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6));
    return _mm256_blend_ps (moved, _mm256_set1_ps (before), 1);
}

__attribute__ ((target ("avx2,fma"))) inline __m256d eachOneBefore (__m256d lanes, double before)
{
    return _mm256_blend_pd (_mm256_permute4x64_pd (lanes, 0b10010000), _mm256_set1_pd (before), 1);
}

__attribute__ ((target ("avx2,fma"))) inline float lastOf (__m256 lanes) { return _mm256_cvtss_f32 (_mm256_permutevar8x32_ps (lanes, _mm256_set1_epi32 (7))); }

__attribute__ ((target ("avx2,fma"))) inline double lastOf (__m256d lanes) { return _mm256_cvtsd_f64 (_mm256_permute4x64_pd (lanes, 3)); }

__attribute__ ((target ("avx2,fma"))) inline __m256 magnitudeOf (__m256 lanes)
{
    return _mm256_and_ps (lanes, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
}

// The lanes moved up by so many, zeros coming in below.
template <int by>
__attribute__ ((target ("avx2,fma"))) inline __m256 shiftedUp (__m256 lanes)
{
    static_assert (by == 1 || by == 2 || by == 4);
    if constexpr (by == 1)
        return _mm256_blend_ps (_mm256_permutevar8x32_ps (lanes, _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6)), _mm256_setzero_ps(), 0b1);
    else if constexpr (by == 2)
        return _mm256_blend_ps (_mm256_permutevar8x32_ps (lanes, _mm256_setr_epi32 (0, 0, 0, 1, 2, 3, 4, 5)), _mm256_setzero_ps(), 0b11);
    else
        return _mm256_permute2f128_ps (lanes, lanes, 0x08);
}

// Four of eight floats, the first or the last, widened to double.
__attribute__ ((target ("avx2,fma"))) inline __m256d widen (int half, __m256 lanes)
{
    return _mm256_cvtps_pd (half == 0 ? _mm256_castps256_ps128 (lanes) : _mm256_extractf128_ps (lanes, 1));
}
} // namespace dunmere::eightLanes
#endif
