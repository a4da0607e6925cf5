/*
 * Checks how one StringVoice turns playing gestures into state: starting, bending, vibrato,
 * legato, sliding off and letting go. The helpers hand back a voice already started at 48 kHz,
 * step it sample by sample until its glide ends, or write note.time directly to read the pitch at
 * a chosen moment. The tests then read the voice's note, glide, noise and refresh fields and its
 * extraDamping. Expected values are worked out here from literal constants, so retuning the voice
 * means changing these numbers too.
 */
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
constexpr double rate = 48000.0;

// Returns the voice as start left it, with no sample rendered yet, so the tests see the initial
// levels before any decay.
StringVoice sounding (int stringIndex, int note, int articulation = Articulation::sustain, float velocity = 0.8f)
{
    StringVoice voice (stringIndex);
    voice.prepare (rate);
    voice.start (note, velocity, articulation, 1.0f);
    return voice;
}

// Runs a voice until its glide has ended, returning the samples it took.
int finishGlide (StringVoice& voice)
{
    int samples = 0;
    // The cap of 100000 samples, about 2.1 s at 48 kHz, keeps a glide that does not end from
    // hanging the run.
    while (voice.glide.running && samples < 100000)
    {
        renderSample (voice, bridgePickup, openControls);
        ++samples;
    }
    return samples;
}

// Largest deviation of the vibrato from the plain pitch between two times.
float vibratoPeak (float velocity, float from, float to)
{
    // Both voices share string, note and velocity, so subtracting their pitches leaves the vibrato
    // alone.
    auto vibrato = sounding (3, 60, Articulation::vibrato, velocity);
    auto plain = sounding (3, 60, Articulation::sustain, velocity);
    float peak = 0.0f;
    // Steps of 0.1 ms give about 1960 points per cycle at 5.1 Hz, fine enough to catch the peak
    // without rendering audio.
    for (auto t = from; t < to; t += 1e-4f)
    {
        vibrato.note.time = plain.note.time = t;
        peak = std::max (peak, std::abs (vibrato.currentPitch() - plain.currentPitch()));
    }
    return peak;
}

// Largest value of the vibrato's wave shape, (sin p + 0.15 sin (2 p + 0.65)) / 1.15.
float vibratoShapePeak()
{
    // The second harmonic's phase offset moves the peak away from a quarter turn, so it is
    // searched for. 6.3 is just over 2 pi, which covers a whole period.
    float peak = 0.0f;
    for (float p = 0.0f; p < 6.3f; p += 1e-4f)
        peak = std::max (peak, std::abs ((std::sin (p) + 0.15f * std::sin (2.0f * p + 0.65f)) / 1.15f));
    return peak;
}
} // namespace

TEST (StringArticulation, StartIgnoresNotesOutsideTheString)
{
    // String 5 is open at 64 and its 22nd fret is 86, so 87 is one note too high and 32 is far
    // below the open string.
    for (int note : { 32, 87 })
    {
        StringVoice voice (5);
        voice.prepare (rate);
        voice.start (note, 0.8f, Articulation::sustain, 1.0f);
        EXPECT_FALSE (voice.note.active) << note;
        EXPECT_EQ (voice.note.number, -1) << note;
        // The generator still holds its seed: a refused start draws no random numbers.
        EXPECT_EQ (voice.noise.randomState, 0x12345678u) << note;
    }
}

TEST (StringArticulation, StartClampsVelocityAndSetsThePickStroke)
{
    auto soft = sounding (1, 50, Articulation::sustain, 0.0f);
    EXPECT_EQ (soft.note.velocity, 0.01f);
    auto hard = sounding (1, 50, Articulation::sustain, 3.0f);
    EXPECT_EQ (hard.note.velocity, 1.0f);

    StringVoice up (1);
    up.prepare (rate);
    // Only the sign of the stroke survives: -0.3 becomes a full -1. Fret 5 follows from string 1's
    // open note, 50 - 45.
    up.start (50, 0.5f, Articulation::sustain, -0.3f);
    EXPECT_EQ (up.note.pickDirection, -1.0f);
    EXPECT_EQ (up.note.fret, 5);
}

TEST (StringArticulation, AttackNoisesPerArticulation)
{
    struct Case
    {
        int articulation;
        float attack;
        float attackTime;
        float thump;
    };
    const auto v = 0.64f;
    // Attack is a power of velocity times a level. At 0.64, sustain gives 0.547 * 0.014 = 0.0077,
    // while palm mute, with its lower exponent, gives 0.580 * 0.022 = 0.0128 and a shorter time.
    // The dead note is the one case here with a thump, 0.034 * 0.547 = 0.0186.
    const Case cases[] { { Articulation::sustain, std::pow (v, 1.35f) * 0.014f, 0.0075f, 0.0f },
                         { Articulation::palmMute, std::pow (v, 1.22f) * 0.022f, 0.0042f, 0.0f },
                         { Articulation::naturalHarmonics, std::pow (v, 1.35f) * 0.006f, 0.0075f, 0.0f },
                         { Articulation::deadNote, std::pow (v, 1.35f) * 0.014f, 0.0075f, 0.034f * std::pow (v, 1.35f) } };
    for (const auto& c : cases)
    {
        const auto voice = sounding (1, 52, c.articulation, v);
        EXPECT_FLOAT_EQ (voice.noise.attack, c.attack) << c.articulation;
        EXPECT_EQ (voice.noise.attackTime, c.attackTime) << c.articulation;
        EXPECT_NEAR (voice.noise.thump, c.thump, 1e-7f) << c.articulation;
    }
    // Higher dead notes thump harder, within the clamp.
    EXPECT_GT (sounding (5, 76, Articulation::deadNote, v).noise.thump, sounding (1, 52, Articulation::deadNote, v).noise.thump);
    // Velocity 1 makes the power 1, which leaves the base level times the pitch factor at its
    // upper clamp, 1.16.
    EXPECT_FLOAT_EQ (sounding (5, 86, Articulation::deadNote, 1.0f).noise.thump, 0.034f * 1.16f);
}

TEST (StringArticulation, BendIsClampedAndOnlyAChangeForcesARefresh)
{
    auto voice = sounding (2, 55);
    // One sample first, so that the zero countdown checked below comes from the bend.
    renderSample (voice, bridgePickup, openControls);
    voice.setBend (-100.0f);
    EXPECT_EQ (voice.bendSemitones, -96.0f); // the widest range a controller can set
    EXPECT_EQ (voice.refresh.countdown, 0);
    renderSample (voice, bridgePickup, openControls);
    // The bend is already clamped to -96, so this is no change and the countdown keeps its 32.
    voice.setBend (-96.0f);
    EXPECT_EQ (voice.refresh.countdown, 32);

    // The bend outlives a reset.
    voice.reset();
    EXPECT_EQ (voice.bendSemitones, -96.0f);
}

TEST (StringArticulation, VibratoDepthFollowsVelocity)
{
    const auto shape = vibratoShapePeak();
    // By 3 s the onset envelope is full, as exp (-3 / 0.12) is about 1e-11. The two depths fit
    // 0.21 + 0.09 * velocity: 0.30 at full velocity, 0.2109 at 0.01.
    EXPECT_NEAR (vibratoPeak (1.0f, 3.0f, 5.0f), 0.30f * shape, 0.003f);
    EXPECT_NEAR (vibratoPeak (0.01f, 3.0f, 5.0f), 0.2109f * shape, 0.003f);
}

TEST (StringArticulation, VibratoSetsInWithA120MillisecondTimeConstant)
{
    // Within the first 20 ms the onset envelope stays below 1 - exp (-0.02 / 0.12) = 15 %.
    const auto full = 0.30f * vibratoShapePeak();
    EXPECT_LT (vibratoPeak (1.0f, 0.0f, 0.02f), 0.16f * full);
    // By a cycle after 0.12 s it has passed 63 % and stays under 90 % until 0.28 s.
    const auto early = vibratoPeak (1.0f, 0.12f, 0.12f + 1.0f / 5.1f);
    EXPECT_GT (early, 0.63f * full);
    EXPECT_LT (vibratoPeak (1.0f, 0.0f, 0.28f), 0.91f * full);
}

TEST (StringArticulation, SlideUpGlidesTwoSemitonesIntoTheNote)
{
    auto voice = sounding (2, 60, Articulation::slideUp, 1.0f);
    EXPECT_TRUE (voice.glide.running);
    EXPECT_EQ (voice.glide.from, 58.0);
    EXPECT_EQ (voice.glide.length, (int)(0.035 * rate));
    EXPECT_GT (voice.glide.scrapeLevel, 0.0f);
    // The glide takes exactly its length in samples, 0.035 * 48000 = 1680, and then stops the
    // scrape and forces a refresh.
    const auto samples = finishGlide (voice);
    EXPECT_EQ (samples, (int)(0.035 * rate));
    EXPECT_EQ (voice.glide.scrapeLevel, 0.0f);
    EXPECT_EQ (voice.refresh.countdown, 0);

    // At the bottom of the range the slide starts from note 33.
    EXPECT_EQ (sounding (0, 34, Articulation::slideUp).glide.from, 33.0);
}

TEST (StringArticulation, LegatoGlidesWithoutANewPick)
{
    auto voice = sounding (2, 60, Articulation::sustain, 0.9f);
    // Setting the time by hand makes the note two seconds old without rendering 96000 samples.
    voice.note.time = 2.0f;
    const auto firstState = voice.modes.polarisation1.stateRe[0];
    const auto rng = voice.noise.randomState;

    ASSERT_TRUE (voice.legatoTo (64, 1.0f));
    EXPECT_EQ (voice.note.articulation, Articulation::legatoSlide);
    EXPECT_EQ (voice.note.number, 64);
    EXPECT_EQ (voice.note.fret, 14);
    // A new pick would draw random numbers and change the mode states, so both staying put shows
    // that the string simply rings on.
    EXPECT_EQ (voice.noise.randomState, rng);
    EXPECT_EQ (voice.modes.polarisation1.stateRe[0], firstState);
    // (1.3 - 0.7) * (4 * 0.017 + 0.028) = 57.6 ms.
    EXPECT_EQ (voice.glide.length, (int)(0.0576 * rate));

    finishGlide (voice);
    EXPECT_NEAR (voice.currentPitch(), 64.0f, 1e-4f);
    // The noise follows the legato key's velocity, 1.0, and not the 0.9 of the first note.
    EXPECT_FLOAT_EQ (voice.noise.legato, std::sqrt (1.0f) * 0.0028f);
}

TEST (StringArticulation, LegatoGlideTimeIsClamped)
{
    auto voice = sounding (0, 40, Articulation::sustain);
    voice.note.time = 2.0f;
    // Unclamped, 22 semitones at zero velocity would take 1.3 * (22 * 0.017 + 0.028) = 0.52 s.
    ASSERT_TRUE (voice.legatoTo (62, 0.0f));
    EXPECT_EQ (voice.glide.length, (int)(0.3 * rate));

    auto near = sounding (0, 40, Articulation::sustain);
    near.note.time = 2.0f;
    ASSERT_TRUE (near.legatoTo (40, 1.0f));
    EXPECT_FALSE (near.glide.running); // the pitch already sounds: nothing to glide
    EXPECT_EQ (near.glide.scrapeLevel, 0.0f);
}

TEST (StringArticulation, LegatoRefusesWhatTheStringCannotReach)
{
    auto voice = sounding (1, 50);
    // String 1 reaches 45 + 22 = 67, so 68 is one fret too far.
    EXPECT_FALSE (voice.legatoTo (68, 0.8f));
    EXPECT_FALSE (voice.legatoTo (32, 0.8f));
    StringVoice idle (1);
    idle.prepare (rate);
    // Note 50 is within reach, but a string that is not sounding has nothing to carry over.
    EXPECT_FALSE (idle.legatoTo (50, 0.8f));
}

TEST (StringArticulation, SlideOffRangesAndTimes)
{
    struct Case
    {
        int string;
        int note;
        float keyVelocity;
        double distance;
        double seconds;
    };
    // Distance is 2.8 + 2.2 * velocity and time is 0.235 - 0.09 * velocity, so 0.5 gives 3.9
    // semitones in 0.19 s. The room below cuts the distance: 52 on string 2 stops at its open 50,
    // and 36 on string 0 stops at 33.
    const Case cases[] {
        { 2, 60, 1.0f, 5.0, 0.145 }, { 2, 60, 0.0f, 2.8, 0.235 }, { 2, 52, 1.0f, 2.0, 0.145 }, { 0, 36, 1.0f, 3.0, 0.145 }, { 0, 45, 0.5f, 3.9, 0.19 }
    };
    for (const auto& c : cases)
    {
        auto voice = sounding (c.string, c.note);
        voice.note.time = 2.0f;
        ASSERT_TRUE (voice.slideOff (c.keyVelocity)) << c.note;
        EXPECT_NEAR (voice.glide.from - voice.glide.to, c.distance, 1e-5) << c.note;
        EXPECT_EQ (voice.glide.length, (int)(c.seconds * rate)) << c.note;
        EXPECT_FALSE (voice.note.keyHeld);
        EXPECT_TRUE (voice.glide.slidingOff);
    }
}

TEST (StringArticulation, SlideOffNeedsRoomBelow)
{
    // 55 is string 3's own open note, so no semitone is left to slide through.
    auto open = sounding (3, 55);
    open.note.time = 2.0f;
    EXPECT_FALSE (open.slideOff (1.0f));

    // The low E at or above 39.99 stops at its open note.
    auto low = sounding (0, 40);
    low.note.time = 2.0f;
    EXPECT_FALSE (low.slideOff (1.0f));
}

TEST (StringArticulation, SlideOffChokesTheStringAtItsEnd)
{
    auto voice = sounding (2, 60, Articulation::sustain, 0.81f);
    voice.note.time = 2.0f;
    ASSERT_TRUE (voice.slideOff (0.5f));
    voice.noteOff (60, false);
    EXPECT_EQ (voice.extraDamping, 0.0f); // a running slide-off is left alone

    // The choke comes with the end of the glide. Its release noise uses the note's velocity, sqrt
    // (0.81) = 0.9, not the 0.5 given to slideOff.
    finishGlide (voice);
    EXPECT_EQ (voice.extraDamping, 76.75f);
    EXPECT_FALSE (voice.glide.slidingOff);
    EXPECT_FLOAT_EQ (voice.noise.release, 0.9f * 0.0038f);
    EXPECT_EQ (voice.refresh.countdown, 0);
}

TEST (StringArticulation, NoteOffDampsOnlyWithoutAutoSustain)
{
    auto ringing = sounding (4, 64, Articulation::sustain, 0.49f);
    ringing.noteOff (63, false);
    EXPECT_TRUE (ringing.note.keyHeld); // another note
    // With auto sustain on, the key counts as released but the string rings on undamped and
    // without a release noise.
    ringing.noteOff (64, true);
    EXPECT_FALSE (ringing.note.keyHeld);
    EXPECT_EQ (ringing.extraDamping, 0.0f);
    EXPECT_EQ (ringing.noise.release, 0.0f);

    auto damped = sounding (4, 64, Articulation::sustain, 0.49f);
    damped.noteOff (64, false);
    EXPECT_EQ (damped.extraDamping, 57.56f);
    EXPECT_FLOAT_EQ (damped.noise.release, 0.7f * 0.0045f);
    // A zero countdown makes the next sample take up the new damping.
    EXPECT_EQ (damped.refresh.countdown, 0);
}

TEST (StringArticulation, SwitchingAutoSustainOffDampsReleasedStrings)
{
    auto released = sounding (4, 64, Articulation::sustain, 0.49f);
    released.noteOff (64, true);
    released.dampIfReleased();
    EXPECT_EQ (released.extraDamping, 57.56f);
    // The release noise is slightly softer here than after a plain note-off: 0.004 against 0.0045.
    EXPECT_FLOAT_EQ (released.noise.release, 0.7f * 0.004f);

    auto held = sounding (4, 64);
    held.dampIfReleased();
    EXPECT_EQ (held.extraDamping, 0.0f);

    auto sliding = sounding (4, 66);
    sliding.note.time = 2.0f;
    // The slide-off has already let go of the key, so it is the running slide that spares this
    // string; it is choked at its own end.
    ASSERT_TRUE (sliding.slideOff (0.5f));
    sliding.dampIfReleased();
    EXPECT_EQ (sliding.extraDamping, 0.0f);
}

TEST (StringArticulation, GlideCrossesFretsWithClicks)
{
    auto voice = sounding (2, 60);
    voice.note.time = 2.0f;
    // Full velocity slides five semitones, from 60 at fret 10 down to 55 at fret 5.
    ASSERT_TRUE (voice.slideOff (1.0f));
    std::vector<int> crossed;
    float largestClick = 0.0f;
    while (voice.glide.running)
    {
        const auto before = voice.glide.fretUnderFinger;
        renderSample (voice, bridgePickup, openControls);
        // Read after the call, so the peak is (0.8 * 0.0028 + 0.002) * exp (-1 / 91.2) = 0.00424 *
        // 0.989 = 0.00419.
        largestClick = std::max (largestClick, voice.noise.fretClick);
        if (voice.glide.fretUnderFinger != before && crossed.size() < 5)
        {
            crossed.push_back (voice.glide.fretUnderFinger);
            // The sign is negative because the finger moves down the neck.
            EXPECT_EQ (voice.noise.fretClickSign, -1.0f);
        }
    }
    EXPECT_EQ (crossed, (std::vector<int> { 9, 8, 7, 6, 5 }));
    EXPECT_EQ (voice.glide.fretUnderFinger, 5);
    // A click starts at full level and has decayed by one sample when the call returns.
    EXPECT_FLOAT_EQ (largestClick, (0.8f * 0.0028f + 0.002f) * std::exp (-1.0f / (48000.0f * 0.0019f)));
}
} // namespace dunmere
