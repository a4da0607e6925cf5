/*
 * Checks the modal synthesis of a string from the pick to silence: which modes exist, their
 * frequencies, decay rates and weights, when coefficients are refreshed, and when modes and voices
 * end. Tests read the mode arrays of the two polarisations directly, where slot k holds harmonic k
 * + 1, and compare them with reference numbers or with a second voice that differs in one respect.
 * Such comparisons rely on a fresh voice starting from a fixed random seed. A voice is prepared
 * before it is started, and started before it is rendered. The last test switches the instruction
 * set, which is shared state, and puts it back.
 */
#include "engine/EngineTestSupport.h"
#include "engine/modes/ModeLaws.h"

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
// omega is in radians per second. Slot 0 is mode 1.
double modeHz (const StringVoice& voice, int slot) { return voice.modes.polarisation1.omega[(size_t)slot] / (2.0 * std::numbers::pi); }
} // namespace

TEST (StringSynthesis, ModeCountStopsBelowTheFrequencyLimit)
{
    struct Case
    {
        int string;
        int note;
        double sampleRate;
        int modes;
    };
    // A higher sample rate leaves room for more modes. Note 86 is 1174.7 Hz, so its 15 modes at
    // 44.1 kHz reach at least 17.6 kHz and its 17 at 48 kHz at least 20 kHz, before stiffness
    // stretches them further.
    const Case cases[] { { 0, 40, 44100.0, 128 }, { 5, 86, 44100.0, 15 },  { 0, 40, 48000.0, 134 },
                         { 5, 86, 48000.0, 17 },  { 0, 40, 88200.0, 187 }, { 0, 40, 96000.0, 192 } };
    for (const auto& c : cases)
    {
        StringVoice voice (c.string);
        voice.prepare (c.sampleRate);
        voice.start (c.note, 0.8f, Articulation::sustain, 1.0f);
        EXPECT_EQ (voice.modeCount, c.modes) << "string " << c.string << " note " << c.note << " at " << c.sampleRate;
        // The last slot's harmonic equals the count, which fits slots that run from harmonic 1
        // without gaps.
        EXPECT_EQ (voice.modes.harmonic[(size_t)voice.modeCount - 1], c.modes);
    }
}

TEST (StringSynthesis, ReferenceDecayRates)
{
    struct Case
    {
        const char* name;
        int string;
        int articulation;
        int harmonic;
        double hz;
        float decay;
        float tolerance;
    };
    // Stiffness stretches the upper modes: mode 10 lies at 831.567 Hz, not at 10 * 82.407 =
    // 824.07. Palm muting raises mode 1's decay rate about 8 times and a dead note about 80 times,
    // hence the wider tolerance on the last row.
    const Case cases[] { { "low E mode 1", 0, Articulation::sustain, 1, 82.407, 0.4786f, 0.0005f },
                         { "low E mode 2", 0, Articulation::sustain, 2, 164.859, 0.5015f, 0.0005f },
                         { "low E mode 10", 0, Articulation::sustain, 10, 831.567, 1.443f, 0.0005f },
                         { "high E mode 1", 5, Articulation::sustain, 1, 329.628, 1.125f, 0.0005f },
                         { "low E palm mute", 0, Articulation::palmMute, 1, 82.407, 3.938f, 0.0005f },
                         { "low E dead note", 0, Articulation::deadNote, 1, 82.407, 38.50f, 0.005f } };
    for (const auto& c : cases)
    {
        const auto voice = settledVoice (c.string, openNote (c.string), c.articulation);
        const auto slot = c.harmonic - 1;
        EXPECT_NEAR (modeHz (voice, slot), c.hz, 0.001) << c.name;
        EXPECT_NEAR (voice.modes.polarisation1.decay[(size_t)slot], c.decay, c.tolerance) << c.name;
        // The second polarisation dies away faster, by 3.5 % on string 0 and rising to 6 % on
        // string 5.
        const auto ratio2 = 1.035f + 0.025f * (float)c.string / 5.0f;
        EXPECT_FLOAT_EQ (voice.modes.polarisation2.decay[(size_t)slot], voice.modes.polarisation1.decay[(size_t)slot] * ratio2) << c.name;
    }
}

TEST (StringSynthesis, SecondPolarisationIsDetunedAndWeaker)
{
    const auto voice = settledVoice (0, 40, Articulation::sustain);
    const auto& p1 = voice.modes.polarisation1;
    const auto& p2 = voice.modes.polarisation2;
    // Slots 0, 3 and 15 are modes 1, 4 and 16, whose square roots are whole: the detuning should
    // be 0.498, 0.516 and 0.552 cents.
    for (size_t k : { 0u, 3u, 15u })
    {
        const auto n = (double)(k + 1);
        const auto cents = 1200.0 * std::log2 ((double)p2.omega[k] / (double)p1.omega[k]);
        EXPECT_NEAR (cents, 0.48 + 0.018 * std::sqrt (n), 1e-3) << "mode " << n;
        // The magnitude is compared, so a phase difference between the two couplings does not
        // matter.
        const auto m1 = std::hypot (p1.couplingRe[k], p1.couplingIm[k]);
        const auto m2 = std::hypot (p2.couplingRe[k], p2.couplingIm[k]);
        EXPECT_NEAR (m2 / m1, 0.3, 0.001) << "mode " << n;
    }
}

TEST (StringSynthesis, OpenLowEPeaksNearItsReferenceLevel)
{
    StringBank bank;
    bank.prepare (44100.0);
    // noteOn returns the string it chose; the low E belongs on string 0.
    ASSERT_EQ (bank.noteOn (40, 0.8f, Articulation::sustain), 0);
    // 8820 samples are the first 0.2 s at 44.1 kHz.
    const auto peak = peakOf (renderBank (bank, 8820));
    EXPECT_NEAR (peak, 0.07f, 0.01f);
}

TEST (StringSynthesis, NaturalHarmonicsLeaveOnlyEvenModes)
{
    // Both voices get the same pick noise, so the ratio of their states shows the articulation's
    // weighting alone.
    auto plain = settledVoice (0, 40, Articulation::sustain);
    auto harmonics = settledVoice (0, 40, Articulation::naturalHarmonics);
    for (int k = 0; k < plain.modeCount; ++k)
    {
        const auto n = k + 1;
        // Even modes keep their level exactly, while odd ones are scaled by exp (-22), about
        // 2.8e-10. The tolerance has to be smaller still to tell that from zero.
        const auto ratio = harmonics.modes.polarisation1.stateRe[(size_t)k] / plain.modes.polarisation1.stateRe[(size_t)k];
        if (n % 2 == 0)
            EXPECT_FLOAT_EQ (ratio, 1.0f) << "mode " << n;
        else
            EXPECT_NEAR (ratio, std::exp (-22.0f), 1e-11f) << "mode " << n;
    }

    // The lowest component heard is mode 2, an octave above the played note.
    const auto sampleRate = 44100.0;
    const auto sound = renderVoice (harmonics, 22050);
    EXPECT_NEAR (modeHz (harmonics, 1), 164.86, 0.01);
    // The frequencies come from the voice because the modes are stretched. A factor of 1e-3 puts
    // mode 1 at least 60 dB below mode 2.
    EXPECT_LT (componentMagnitude (sound, modeHz (harmonics, 0), sampleRate), 1e-3 * componentMagnitude (sound, modeHz (harmonics, 1), sampleRate));
}

TEST (StringSynthesis, PinchHarmonicsKeepMultiplesOfTheNodeSpacing)
{
    struct Case
    {
        float velocity;
        int spacing;
    };
    // Velocity picks the spacing: at 0.5 it is 5, so modes 5, 10, 15 and so on keep their level
    // and the others fall below 6 %.
    const Case cases[] { { 0.2f, 4 }, { 0.5f, 5 }, { 0.7f, 6 }, { 0.9f, 7 } };
    for (const auto& c : cases)
    {
        // The plain voice is picked at the same velocity, since the pick's level depends on it.
        const auto plain = settledVoice (1, 45, Articulation::sustain, 44100.0, c.velocity);
        const auto pinch = settledVoice (1, 45, Articulation::pinchHarmonics, 44100.0, c.velocity);
        for (int k = 0; k < plain.modeCount; ++k)
        {
            const auto n = k + 1;
            const auto ratio = pinch.modes.polarisation1.stateRe[(size_t)k] / plain.modes.polarisation1.stateRe[(size_t)k];
            if (n % c.spacing == 0)
                EXPECT_NEAR (ratio, 1.0f, 1e-5f) << "velocity " << c.velocity << " mode " << n;
            else
                EXPECT_LT (ratio, 0.06f) << "velocity " << c.velocity << " mode " << n;
        }
    }
}

TEST (StringSynthesis, PalmMuteDarkensAndDampsTheString)
{
    const auto plain = settledVoice (0, 40, Articulation::sustain);
    const auto palm = settledVoice (0, 40, Articulation::palmMute);
    // Mode 1 keeps its level under the shelf; mode 16 is cut by the shelf (-4.6 dB on the low E).
    const auto level = [] (const StringVoice& v, size_t k) { return std::abs (v.modes.polarisation1.stateRe[k]); };
    // Dividing by mode 1's ratio cancels any overall level change and leaves the shelf's cut. -4.6
    // dB is a factor of 0.59, between the two limits.
    const auto relativeCut = (level (palm, 15) / level (plain, 15)) / (level (palm, 0) / level (plain, 0));
    EXPECT_LT (relativeCut, 0.8f);
    EXPECT_GT (relativeCut, 0.4f);
    // The reference rates give 3.938 / 0.4786 = 8.2, just above this limit.
    EXPECT_GT (palm.modes.polarisation1.decay[0], 8.0f * plain.modes.polarisation1.decay[0]);
}

TEST (StringSynthesis, ShelfTableInterpolatesInLogHarmonic)
{
    // Harmonics below 1 get no cut, and high ones stay at the string's floor, -12 dB on string 1.
    EXPECT_EQ (palmMuteShelfDb (0, 0.5f), 0.0f);
    EXPECT_EQ (palmMuteShelfDb (0, 2.0f), -6.6392937f);
    EXPECT_EQ (palmMuteShelfDb (1, 40.0f), -12.0f);
    // sqrt (2) is halfway between harmonics 1 and 2 on a log scale, so half of harmonic 2's cut is
    // expected. Interpolating linearly would give 41 % instead.
    EXPECT_NEAR (palmMuteShelfDb (0, std::sqrt (2.0f)), -6.6392937f / 2.0f, 1e-5f);
    EXPECT_NEAR (palmMuteShelfDb (1, std::sqrt (2.0f)), -6.0f, 1e-5f);
}

TEST (StringSynthesis, NyquistFadeAndBodyDamping)
{
    EXPECT_EQ (nyquistFade (0.3f), 1.0f);
    EXPECT_EQ (nyquistFade (0.4f), 1.0f);
    // 0.44 is the middle of the fade, which runs from 1 at 0.4 down to 0 at 0.48.
    EXPECT_NEAR (nyquistFade (0.44f), 0.5f, 1e-6f);
    EXPECT_EQ (nyquistFade (0.48f), 0.0f);
    // Far above the body's resonances just the constant 0.016 is left, times string 0's scale of
    // 0.9.
    EXPECT_NEAR (bodyDamping (10000.0f, bodyScale (0)), 0.016f * 0.9f, 1e-4f);
    // One resonance's share: 1 at its centre, a half at a distance of w.
    const auto tail = [] (float d, float w) { return 1.0f / ((d / w) * (d / w) + 1.0f); };
    // At 96 Hz the low-frequency term 0.115 counts in full and the three tails add 0.0193, 0.0068
    // and 0.0039, so the sum times 0.9 is about 0.145.
    EXPECT_NEAR (
        bodyDamping (96.0f, bodyScale (0)), (0.115f + 0.016f + 0.09f * tail (92, 48) + 0.07f * tail (219, 72) + 0.05f * tail (414, 120)) * 0.9f, 1e-6f);
    EXPECT_NEAR (bodyDamping (96.0f, bodyScale (5)) / bodyDamping (96.0f, bodyScale (0)), 1.1f / 0.9f, 1e-5f);
    // The stretch is measured from mode 1, so the first partial stays at the given frequency
    // whatever the stiffness.
    EXPECT_FLOAT_EQ (partialFrequency (1.0f, 82.0f, 1e-3f), 82.0f);
}

TEST (StringSynthesis, CoefficientsRefreshEvery32SamplesOrAtOnceOnAKnobChange)
{
    auto voice = settledVoice (2, 52, Articulation::sustain);
    // The settled voice has just been refreshed, so five samples bring the countdown from 32 to
    // 27.
    renderVoice (voice, 5);
    EXPECT_EQ (voice.refresh.countdown, 32 - 5);

    auto turned = openControls;
    turned.neckTone = 9.5f;
    // The changed knob takes effect within this very sample: the countdown restarts at 32 instead
    // of falling to 26.
    renderSample (voice, bridgePickup, turned);
    EXPECT_EQ (voice.refresh.countdown, 32);
    EXPECT_FLOAT_EQ (voice.refresh.controls.neckTone, 9.5f);

    // Changing the pickup forces a refresh just as a knob does.
    renderSample (voice, neckPickup, turned);
    EXPECT_EQ (voice.refresh.countdown, 32);
    EXPECT_EQ (voice.refresh.pickup, neckPickup);

    // With nothing changed, 31 samples leave 1 on the countdown and the 32nd refreshes.
    renderVoice (voice, 31, neckPickup, turned);
    EXPECT_EQ (voice.refresh.countdown, 1);
    renderSample (voice, neckPickup, turned);
    EXPECT_EQ (voice.refresh.countdown, 32);
}

// The highest modes die away first; once a block of them has decayed out of
// hearing for good the voice stops running it. Whether a block is gone is a
// matter of its state alone: with the volume down the modes must still be
// there when it comes back up.
TEST (StringSynthesis, DecayedHighModesAreLetGoWhateverTheVolume)
{
    constexpr double rate = 96000.0;
    // Adds up what is left in a range of modes, over both polarisations and both parts of the
    // state.
    const auto stateSum = [] (const StringVoice& v, int from, int to)
    {
        auto sum = 0.0f;
        for (int k = from; k < to; ++k)
            for (const auto* p : { &v.modes.polarisation1, &v.modes.polarisation2 })
                sum += std::abs (p->stateRe[(size_t)k]) + std::abs (p->stateIm[(size_t)k]);
        return sum;
    };
    auto silenced = openControls;
    silenced.bridgeVolume = 0.0f;
    std::vector<int> remaining;
    for (const auto& controls : { openControls, silenced })
    {
        StringVoice voice (0);
        voice.prepare (rate);
        voice.start (40, 0.9f, Articulation::sustain, 1.0f);
        const auto picked = voice.modeCount;
        for (int i = 0; i < (int)rate * 2; ++i)
        {
            const auto before = voice.modeCount;
            renderSample (voice, bridgePickup, controls);
            if (voice.modeCount < before)
            {
                // Modes are let go in blocks of 16, counted from the bottom.
                EXPECT_EQ (voice.modeCount % 16, 0);
                // The limit is 1e-12 per block let go, with a partly filled top block counted as
                // one: dropping from 134 to 128 modes is (6 + 15) / 16 = 1 block.
                EXPECT_LT (stateSum (voice, voice.modeCount, before), 1e-12f * (float)((before - voice.modeCount + 15) / 16));
            }
        }
        ASSERT_TRUE (voice.note.active);
        // Also keeps the index modeCount - 16 below from going negative.
        ASSERT_GE (voice.modeCount, 16);
        EXPECT_LE (voice.modeCount, picked - 48) << "after two seconds the top modes are gone";
        // The top block still running must be above the limit; otherwise the voice would be
        // spending time on modes that are gone.
        EXPECT_GE (stateSum (voice, voice.modeCount - 16, voice.modeCount), 1e-12f) << "the modes still running are not";
        remaining.push_back (voice.modeCount);
    }
    EXPECT_EQ (remaining[0], remaining[1]);
}

TEST (StringSynthesis, SilentPickupKeepsTheVoiceAndScalesNoises)
{
    auto controls = openControls;
    controls.bridgeVolume = 0.0f;
    StringVoice voice (3);
    voice.prepare (48000.0);
    voice.start (60, 0.9f, Articulation::deadNote, 1.0f);
    renderSample (voice, bridgePickup, controls);
    EXPECT_TRUE (voice.note.active);
    // The noises keep a floor of 0.05 even with the volume at zero.
    EXPECT_EQ (voice.noise.chainGain3200, 0.05f);
    EXPECT_EQ (voice.noise.chainGain2600, 0.05f);
    // Zero coupling silences the modes at the output while their state goes on ringing.
    for (int k = 0; k < voice.modeCount; ++k)
        EXPECT_EQ (voice.modes.polarisation1.couplingRe[(size_t)k], 0.0f);
    // The attack noise is not scaled by the circuit: the first samples still sound.
    EXPECT_GT (peakOf (renderVoice (voice, 100, bridgePickup, controls)), 1e-4f);
}

TEST (StringSynthesis, RandomSequenceRestsWhileNoNoiseIsLive)
{
    auto voice = settledVoice (1, 50, Articulation::sustain);
    renderVoice (voice, 48000);
    ASSERT_TRUE (voice.note.active);
    // The check below means something only once the attack noise has died away.
    ASSERT_LT (voice.noise.attack, 1e-6f);
    const auto rng = voice.noise.randomState;
    const auto low = voice.noise.low;
    renderVoice (voice, 1000);
    // Neither the generator nor the noise's low filter moves while there is no noise to make.
    EXPECT_EQ (voice.noise.randomState, rng);
    EXPECT_EQ (voice.noise.low, low);
}

TEST (StringSynthesis, ExcitationContinuesTheVoicesRandomSequence)
{
    StringVoice a (2);
    a.prepare (44100.0);
    a.start (55, 0.7f, Articulation::sustain, 1.0f);
    const auto firstState = a.modes.polarisation1.stateRe[0];
    // The second pick goes on in the random sequence, so the same note excites the string
    // differently.
    a.start (55, 0.7f, Articulation::sustain, 1.0f);
    EXPECT_NE (a.modes.polarisation1.stateRe[0], firstState);

    // A new voice starts from the seed and repeats the first voice's opening note exactly.
    StringVoice b (2);
    EXPECT_EQ (b.noise.randomState, 0x12345678u);
    b.prepare (44100.0);
    b.start (55, 0.7f, Articulation::sustain, 1.0f);
    EXPECT_EQ (b.modes.polarisation1.stateRe[0], firstState);
}

// Skipping ahead lands where drawing one value after another does, for short
// skips, for a whole excitation's worth, and across the sequence's period.
TEST (StringSynthesis, SkippingTheRandomSequenceEqualsDrawingIt)
{
    // One draw plus the period is 2^32, which no longer fits in 32 bits, so the count has to be a
    // 64-bit one.
    constexpr uint64_t period = 0xFFFFFFFFu;
    for (const uint64_t draws : { 0ull, 1ull, 2ull, 3ull, 577ull, 4096ull, 1000003ull })
    {
        StringNoise drawn;
        for (uint64_t i = 0; i < draws; ++i)
            drawn.nextRandom();
        StringNoise skipped;
        skipped.skipRandom (draws);
        EXPECT_EQ (skipped.randomState, drawn.randomState) << draws;

        StringNoise aroundThePeriod;
        aroundThePeriod.skipRandom (draws + period);
        EXPECT_EQ (aroundThePeriod.randomState, drawn.randomState) << draws << " and a period";
    }
}

TEST (StringSynthesis, VoiceEndsWhenItsEnergyIsGone)
{
    auto voice = settledVoice (0, 40, Articulation::deadNote);
    int samples = 0;
    // The five-second cap ends the loop even if the voice does not fall silent.
    while (voice.note.active && samples < 44100 * 5)
    {
        renderSample (voice, bridgePickup, openControls);
        ++samples;
    }
    EXPECT_FALSE (voice.note.active);
    // The dead note must last longer than 0.1 s and end within 2 s.
    EXPECT_GT (samples, 4410);
    EXPECT_LT (samples, 44100 * 2);
    EXPECT_EQ (voice.modeCount, 0);
    EXPECT_EQ (voice.note.number, -1);
}

TEST (StringSynthesis, VoiceEndsAfter45Seconds)
{
    auto voice = settledVoice (0, 40, Articulation::sustain);
    // One and a half samples before the limit: the first call ends half a sample short of 45 s and
    // the second half a sample past it, so rounding cannot decide the outcome.
    voice.note.time = 45.0f - 1.5f / 44100.0f;
    renderSample (voice, bridgePickup, openControls);
    EXPECT_TRUE (voice.note.active);
    const auto last = renderSample (voice, bridgePickup, openControls);
    EXPECT_FALSE (voice.note.active);
    EXPECT_NE (last, 0.0f); // the sample of the ending call still sounds
    // An ended voice renders plain silence.
    EXPECT_EQ (renderSample (voice, bridgePickup, openControls), 0.0f);
}

// Rendering in runs is what rendering sample by sample gives, to the bit:
// through refreshes, knob changes, the end of a glide and the silence test.
TEST (StringSynthesis, RunsRenderExactlyWhatSingleSamplesRender)
{
    struct Case
    {
        const char* name;
        int string;
        int note;
        int articulation;
        int pickup;
        int samples;
        bool released;
    };
    // The slide's glide ends after 0.035 * 48000 = 1680 samples, well inside its 6000. The dead
    // note is released at once and gets a full second to fall silent.
    const Case cases[] { { "sustain", 0, 40, Articulation::sustain, bridgePickup, 3000, false },
                         { "slide up ends its glide", 4, 66, Articulation::slideUp, bothPickups, 6000, false },
                         { "vibrato", 3, 62, Articulation::vibrato, neckPickup, 3000, false },
                         { "dead note falls silent", 2, 50, Articulation::deadNote, bridgePickup, 48000, true } };
    // Run lengths below, at and above the 32-sample refresh interval; 7 and 61 do not divide
    // evenly into it, so refreshes fall at varying places within a run.
    const int runLengths[] { 1, 7, 32, 61, 256 };
    const auto widest = activeInstructionSet();
    for (auto set : { InstructionSet::baseline, InstructionSet::avx2, InstructionSet::avx512 })
    {
        // A set that cannot be selected on this machine is skipped.
        if (!useInstructionSet (set))
            continue;
        for (const auto& c : cases)
            for (auto runLength : runLengths)
            {
                StringVoice single (c.string);
                single.prepare (48000.0);
                single.start (c.note, 0.9f, c.articulation, 1.0f);
                if (c.released)
                    single.noteOff (c.note, false);
                // Copied after the start and the release, so both voices set out from the same
                // state.
                auto inRuns = single;

                const auto expected = renderVoice (single, c.samples, c.pickup);
                std::vector<float> got ((size_t)c.samples, 0.0f);
                // The last run is cut to what remains: 3000 samples in runs of 256 end with one of
                // 184.
                for (int i = 0; i < c.samples; i += runLength)
                    inRuns.renderRun (c.pickup, openControls, got.data() + i, std::min (runLength, c.samples - i));

                const auto where = std::string (instructionSetName (set)) + ", " + c.name + ", runs of " + std::to_string (runLength);
                for (int i = 0; i < c.samples; ++i)
                    ASSERT_EQ (got[(size_t)i], expected[(size_t)i]) << where << ", sample " << i;
                // Equal samples are not enough: the state left behind must match too, or later
                // audio could drift apart.
                EXPECT_EQ (inRuns.note.active, single.note.active) << where;
                EXPECT_EQ (inRuns.note.time, single.note.time) << where;
                EXPECT_EQ (inRuns.refresh.countdown, single.refresh.countdown) << where;
            }
    }
    // The choice outlasts this test, so the set active at the start is restored for the tests that
    // follow.
    useInstructionSet (widest);
}
} // namespace dunmere
