#include "engine/EngineTestSupport.h"
#include "engine/modes/ScalarReference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace dunmere
{
namespace
{
struct KernelSet
{
    const char* name;
    int (*advanceRun) (ModeTable&, int, int, float, float*);
    void (*refresh) (const ModeRefreshInputs&, ModeTable&);
};

std::vector<KernelSet> kernelSets()
{
    std::vector<KernelSet> sets { { "baseline", baselineKernels::advanceModeRun, baselineKernels::refreshModes } };
#if DUNMERE_X86_KERNELS
    if (processorRuns (InstructionSet::avx2))
        sets.push_back ({ "avx2", avx2Kernels::advanceModeRun, avx2Kernels::refreshModes });
    if (processorRuns (InstructionSet::avx512))
        sets.push_back ({ "avx512", avx512Kernels::advanceModeRun, avx512Kernels::refreshModes });
#endif
    return sets;
}

// One sample through a set's run loop: its read-out, and the silence test's
// measure after it. A run of one stops at its first sample exactly when the
// measure lies below the threshold, so halving the threshold over the bit
// patterns of the non-negative floats (ordered as their values) finds it.
ReferenceSums advanceOneSample (const KernelSet& kernels, ModeTable& table, int count)
{
    uint32_t reached = std::bit_cast<uint32_t> (0.0f);
    uint32_t missed = std::bit_cast<uint32_t> (std::numeric_limits<float>::infinity());
    while (missed - reached > 1)
    {
        const auto threshold = reached + (missed - reached) / 2;
        auto trial = table;
        float ignored = 0.0f;
        if (kernels.advanceRun (trial, count, 1, std::bit_cast<float> (threshold), &ignored) == 1)
            reached = threshold;
        else
            missed = threshold;
    }
    ReferenceSums sums;
    sums.energy = std::bit_cast<float> (reached);
    kernels.advanceRun (table, count, 1, 0.0f, &sums.out);
    return sums;
}

struct RefreshCase
{
    const char* name;
    int string;
    int note;
    int articulation;
    double sampleRate;
    int pickup;
    PickupControls controls;
    float bend;
    int samplesBefore; // rendered before the comparison, to be inside a glide or a decay
    bool released;     // released with hand damping
};

const RefreshCase refreshCases[] {
    { "open low E, bridge", 0, 40, Articulation::sustain, 48000.0, bridgePickup, openControls, 0.0f, 0, false },
    { "top fret of high E, neck", 5, 86, Articulation::sustain, 44100.0, neckPickup, openControls, 0.0f, 0, false },
    { "both, mixed knobs", 2, 57, Articulation::sustain, 48000.0, bothPickups, { 10.0f, 3.0f, 7.0f, 10.0f }, 0.0f, 100, false },
    { "palm mute", 1, 47, Articulation::palmMute, 48000.0, bridgePickup, openControls, 0.0f, 0, false },
    { "dead note at 96 kHz, neck", 3, 60, Articulation::deadNote, 96000.0, neckPickup, openControls, 0.0f, 0, false },
    { "inside a slide up, both", 4, 66, Articulation::slideUp, 48000.0, bothPickups, openControls, 0.0f, 500, false },
    { "bent two octaves up into the fade", 5, 80, Articulation::sustain, 48000.0, bridgePickup, openControls, 24.0f, 0, false },
    { "bent down", 0, 45, Articulation::vibrato, 44100.0, neckPickup, { 10.0f, 10.0f, 4.0f, 6.0f }, -24.0f, 3000, false },
    { "both with the bridge volume off", 0, 45, Articulation::sustain, 48000.0, bothPickups, { 0.0f, 10.0f, 10.0f, 10.0f }, 0.0f, 0, false },
    { "released, tone 0", 2, 50, Articulation::naturalHarmonics, 44100.0, bridgePickup, { 10.0f, 0.0f, 10.0f, 10.0f }, 0.0f, 2000, true },
    { "slackened low E at 96 kHz", 0, 33, Articulation::pinchHarmonics, 96000.0, bridgePickup, openControls, 0.0f, 0, false },
    { "no pickup", 1, 52, Articulation::sustain, 48000.0, 3, openControls, 0.0f, 0, false },
};

StringVoice voiceFor (const RefreshCase& c)
{
    StringVoice voice (c.string);
    voice.prepare (c.sampleRate);
    voice.setBend (c.bend);
    voice.start (c.note, 0.85f, c.articulation, 1.0f);
    renderVoice (voice, c.samplesBefore, c.pickup, c.controls);
    if (c.released)
        voice.noteOff (c.note, false);
    return voice;
}

float largestCoupling (const std::vector<StringMode>& modes)
{
    float largest = 1e-12f;
    for (const auto& m : modes)
        largest = std::max ({ largest, std::hypot (m.coupling1Re, m.coupling1Im), std::hypot (m.coupling2Re, m.coupling2Im) });
    return largest;
}

// A refresh by the vectorised loops agrees with the mode-by-mode one to the
// rounding of single precision: decays and frequencies to a few ulp (fused
// multiply-adds round differently), radii to two ulp of 1, rotations to two ulp
// plus what a two-ulp frequency difference turns the phase step by, couplings
// (double circuit rounded to float, rearranged algebraically) to 1e-6 of the
// largest coupling.
void expectSameCoefficients (const StringMode& got, const StringMode& want, float couplingScale, double sampleRate, const std::string& where)
{
    const auto rotationTolerance = [sampleRate] (float omega) { return 1.2e-7f + 2.4e-7f * (float)(omega / sampleRate); };
    const auto relative = [] (float a, float b) { return std::abs (a - b) <= 4e-6f * std::abs (b) + 1e-30f; };
    EXPECT_TRUE (relative (got.decay1, want.decay1)) << where << ": decay1 " << got.decay1 << " vs " << want.decay1;
    EXPECT_TRUE (relative (got.decay2, want.decay2)) << where << ": decay2 " << got.decay2 << " vs " << want.decay2;
    EXPECT_TRUE (relative (got.omega1, want.omega1)) << where << ": omega1";
    EXPECT_TRUE (relative (got.omega2, want.omega2)) << where << ": omega2";
    EXPECT_NEAR (got.radius1, want.radius1, 1.2e-7f) << where;
    EXPECT_NEAR (got.radius2, want.radius2, 1.2e-7f) << where;
    EXPECT_NEAR (got.rotation1Cos, want.rotation1Cos, rotationTolerance (want.omega1)) << where;
    EXPECT_NEAR (got.rotation1Sin, want.rotation1Sin, rotationTolerance (want.omega1)) << where;
    EXPECT_NEAR (got.rotation2Cos, want.rotation2Cos, rotationTolerance (want.omega2)) << where;
    EXPECT_NEAR (got.rotation2Sin, want.rotation2Sin, rotationTolerance (want.omega2)) << where;
    const auto couplingTolerance = 1e-6f * couplingScale;
    EXPECT_NEAR (got.coupling1Re, want.coupling1Re, couplingTolerance) << where;
    EXPECT_NEAR (got.coupling1Im, want.coupling1Im, couplingTolerance) << where;
    EXPECT_NEAR (got.coupling2Re, want.coupling2Re, couplingTolerance) << where;
    EXPECT_NEAR (got.coupling2Im, want.coupling2Im, couplingTolerance) << where;
}
} // namespace

TEST (ModeKernels, RefreshAgreesWithTheModeByModeReference)
{
    for (const auto& kernels : kernelSets())
        for (const auto& c : refreshCases)
        {
            const auto voice = voiceFor (c);
            ASSERT_GT (voice.modeCount, 0) << c.name;
            const auto expected = referenceRefresh (voice, c.pickup, c.controls);
            auto table = voice.modes;
            kernels.refresh (voice.refreshInputs (c.pickup, c.controls), table);

            const auto scale = largestCoupling (expected);
            for (int k = 0; k < voice.modeCount; ++k)
                expectSameCoefficients (
                    table.get (k), expected[(size_t)k], scale, c.sampleRate, std::string (kernels.name) + ", " + c.name + ", mode " + std::to_string (k + 1));
        }
}

TEST (ModeKernels, OneSampleAgreesWithTheReference)
{
    for (const auto& kernels : kernelSets())
        for (const auto& c : refreshCases)
        {
            const auto voice = voiceFor (c);
            auto expected = referenceRefresh (voice, c.pickup, c.controls);
            auto table = voice.modes;
            kernels.refresh (voice.refreshInputs (c.pickup, c.controls), table);

            const auto got = advanceOneSample (kernels, table, voice.modeCount);
            const auto want = referenceAdvance (expected);
            // The read-out sums terms of up to |omega x| per mode, so its rounding
            // scales with the largest term rather than with the (cancelling) sum.
            float largestTerm = 0.0f;
            for (const auto& m : expected)
                largestTerm = std::max (largestTerm, std::abs (m.omega1 * m.state1Re * std::hypot (m.coupling1Re, m.coupling1Im)));
            EXPECT_NEAR (got.out, want.out, 1e-5f * largestTerm + 1e-9f) << kernels.name << ", " << c.name;
            EXPECT_NEAR (got.energy, want.energy, 1e-6f * want.energy) << kernels.name << ", " << c.name;
            for (int k = 0; k < voice.modeCount; ++k)
            {
                const auto m = table.get (k);
                const auto& e = expected[(size_t)k];
                EXPECT_NEAR (m.state1Re, e.state1Re, 4e-7f * std::abs (e.state1Re) + 1e-12f) << c.name << " mode " << k + 1;
                EXPECT_NEAR (m.state2Im, e.state2Im, 4e-7f * std::abs (e.state2Im) + 1e-12f) << c.name << " mode " << k + 1;
            }
        }
}

// A whole second of a ringing note, refreshed every 32 samples as the pluck's
// pitch rise decays. A one-ulp difference in a radius or rotation (6e-8) adds
// up over N samples to at most N * 6e-8 of a mode's amplitude, 3e-3 after one
// second; the rest of the arithmetic does not accumulate.
TEST (ModeKernels, RenderedNoteAgreesWithTheReferenceOverOneSecond)
{
    struct Case
    {
        int string;
        int note;
        int articulation;
        int pickup;
    };
    const Case cases[] { { 0, 40, Articulation::sustain, bridgePickup },
                         { 3, 62, Articulation::vibrato, bothPickups },
                         { 5, 76, Articulation::palmMute, neckPickup } };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        StringVoice voice (c.string);
        voice.prepare (rate);
        voice.start (c.note, 0.9f, c.articulation, 1.0f);
        voice.noise.attack = 0.0f; // modes only: the noise path is shared code
        voice.updateCoefficients (c.pickup, openControls);

        auto reference = voice;
        auto modes = referenceRefresh (reference, c.pickup, openControls);
        auto countdown = voice.refresh.countdown;
        const auto gain = 0.08f * (c.articulation == Articulation::palmMute ? 1.48f : 1.0f);

        double peak = 0.0;
        double largestError = 0.0;
        double squareError = 0.0;
        double square = 0.0;
        for (int i = 0; i < (int)rate; ++i)
        {
            if (--countdown <= 0)
            {
                modes = referenceRefresh (reference, c.pickup, openControls);
                countdown = refreshIntervalSamples;
            }
            const auto want = (double)(referenceAdvance (modes).out * gain);
            reference.note.time += 1.0f / (float)rate;
            for (int k = 0; k < reference.modeCount; ++k)
                reference.modes.set (k, modes[(size_t)k]);

            const auto got = (double)renderSample (voice, c.pickup, openControls);
            peak = std::max (peak, std::abs (want));
            largestError = std::max (largestError, std::abs (got - want));
            squareError += (got - want) * (got - want);
            square += want * want;
        }
        EXPECT_LT (largestError, 3e-3 * peak) << "string " << c.string << " note " << c.note;
        EXPECT_LT (std::sqrt (squareError / square), 1e-3) << "string " << c.string << " note " << c.note;
        EXPECT_GT (peak, 1e-3);
    }
}
} // namespace dunmere
