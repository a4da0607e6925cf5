/*
 * Keeps one string's note state and works out the pitch it sounds at from moment to moment. A pick
 * goes through startDeferred and is completed by settle; the setters, prepare and reset call
 * settle before they change anything a waiting pick may depend on. placeNote fills in the note and
 * sets up its glide, and currentPitch then adds glide, vibrato, pick rise and bend together. The
 * mode table holds each mode's parameters beside coefficients derived from them, which set keeps
 * in step.
 */
#include "engine/strings/StringVoice.h"
#include "engine/strings/StringTuning.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float noiseLowCutoffRadians = 9424.778f;   // 2 pi * 1500 Hz
constexpr float noiseHighCutoffRadians = 40840.707f; // 2 pi * 6500 Hz
constexpr float maxBendSemitones = 96.0f;            // the widest range a controller can ask for (MPE allows 96)
constexpr float bendChangeThreshold = 1e-6f;
constexpr float smallestVelocity = 0.01f;
constexpr float defaultAttackNoiseTime = 0.0075f;
constexpr float defaultThumpNoiseTime = 0.0042f;
constexpr double glideDistanceThreshold = 1e-6;

// Vibrato: a 5.1 Hz wobble whose phase itself wanders slowly.
constexpr float vibratoRateHz = 5.1f;
// The wander completes a cycle in about 1.9 s and moves the rate by 0.035 * 3.33 = 0.12 Hz either
// way, so the vibrato stays between about 4.98 and 5.22 Hz.
constexpr float vibratoWanderRadians = 3.3300881f; // per second
constexpr float vibratoWanderCycles = 0.035f;
constexpr float vibratoOnsetSeconds = 0.12f;
// Its depth in cents grows with the velocity; a second harmonic at this
// share and phase (radians) gives the wobble the hand's uneven shape, and the
// sum is brought back to the depth.
constexpr float vibratoDepthCents = 21.0f;
constexpr float vibratoDepthCentsPerVelocity = 9.0f;
constexpr float vibratoSecondHarmonicShare = 0.15f;
constexpr float vibratoSecondHarmonicPhase = 0.65f;
// 1 + 0.15, the most the two sines can add up to, so the wobble never exceeds its depth.
constexpr float vibratoShapePeak = 1.15f;

// A hard pick briefly drives the string sharp, by up to this many cents on
// the low E string and half that on the high E string.
constexpr float pluckRiseSeconds = 0.06f;
constexpr float pluckRiseCents = 4.0f;
constexpr float pluckRiseExponent = 1.7f;
constexpr float pluckRiseShareLostAcrossStrings = 0.5f;

// Slide Up starts two semitones below its note, quicker the harder it is played.
constexpr int slideUpSemitones = 2;
constexpr double fastestSlideUpSeconds = 0.035;
constexpr double slideUpSecondsPerSoftness = 0.09;

// The finger's scrape along a glide: louder with the velocity, and with the
// distance up to this many semitones.
constexpr float scrapeLevel = 0.0018f;
// The two shares add up to 1, so scrapeLevel is reached at full velocity and full distance.
constexpr float scrapeShareAtRest = 0.45f;
constexpr float scrapeSharePerVelocity = 0.55f;
constexpr double fullScrapeSemitones = 4.5;
constexpr double smallestScrapeShare = 0.25;

float vibratoPhase (float t) { return (std::sin (t * vibratoWanderRadians) * vibratoWanderCycles + t * vibratoRateHz) * twoPi; }

float fingerVibratoShape (float t) { return std::sin (vibratoPhase (t)); }

float vibratoCents (float t, float noteVelocity)
{
    const auto phase = vibratoPhase (t);
    // The onset is zero at t = 0, which matters because the second harmonic is not: without it the
    // note would begin off pitch. After 0.12 s it has reached 63 %.
    const auto onset = 1.0f - std::exp (-t / vibratoOnsetSeconds);
    const auto depth = noteVelocity * vibratoDepthCentsPerVelocity + vibratoDepthCents;
    return onset * depth * (std::sin (2.0f * phase + vibratoSecondHarmonicPhase) * vibratoSecondHarmonicShare + std::sin (phase)) / vibratoShapePeak;
}
} // namespace

// Must run after any change to a mode's rotation, radius, decay, omega or coupling. The step is
// the rotation scaled by the radius. With s = -decay + i omega, readRe * stateRe + readIm *
// stateIm is the real part of s * coupling * state, the rate of change of the coupled state as it
// rings. Decay 2, omega 10 and coupling 3 + 0i give readRe = -6 and readIm = -30.
void deriveStepAndReadOut (PolarisationTable& t, size_t k)
{
    t.stepRe[k] = t.rotationCos[k] * t.radius[k];
    t.stepIm[k] = t.rotationSin[k] * t.radius[k];
    t.readRe[k] = -(t.decay[k] * t.couplingRe[k] + t.omega[k] * t.couplingIm[k]);
    t.readIm[k] = t.decay[k] * t.couplingIm[k] - t.omega[k] * t.couplingRe[k];
}

StringMode ModeTable::get (int slot) const
{
    const auto k = (size_t)slot;
    const auto& p1 = polarisation1;
    const auto& p2 = polarisation2;
    // The values are matched to StringMode's members by position, so the two orders must change
    // together. The step and read-out columns are left out because set derives them again.
    return { p1.stateRe[k],    p1.stateIm[k],    p1.rotationCos[k], p1.rotationSin[k], p1.radius[k],      p1.decay[k],       p1.omega[k],
             p1.couplingRe[k], p1.couplingIm[k], p2.stateRe[k],     p2.stateIm[k],     p2.rotationCos[k], p2.rotationSin[k], p2.radius[k],
             p2.decay[k],      p2.omega[k],      p2.couplingRe[k],  p2.couplingIm[k],  harmonic[k] };
}

void ModeTable::set (int slot, const StringMode& m)
{
    const auto k = (size_t)slot;
    auto& p1 = polarisation1;
    auto& p2 = polarisation2;
    p1.stateRe[k] = m.state1Re;
    p1.stateIm[k] = m.state1Im;
    p1.rotationCos[k] = m.rotation1Cos;
    p1.rotationSin[k] = m.rotation1Sin;
    p1.radius[k] = m.radius1;
    p1.decay[k] = m.decay1;
    p1.omega[k] = m.omega1;
    p1.couplingRe[k] = m.coupling1Re;
    p1.couplingIm[k] = m.coupling1Im;
    p2.stateRe[k] = m.state2Re;
    p2.stateIm[k] = m.state2Im;
    p2.rotationCos[k] = m.rotation2Cos;
    p2.rotationSin[k] = m.rotation2Sin;
    p2.radius[k] = m.radius2;
    p2.decay[k] = m.decay2;
    p2.omega[k] = m.omega2;
    p2.couplingRe[k] = m.coupling2Re;
    p2.couplingIm[k] = m.coupling2Im;
    harmonic[k] = m.harmonic;
    // Only after the copies above, since both calls read the columns just written.
    deriveStepAndReadOut (p1, k);
    deriveStepAndReadOut (p2, k);
}

void ModeTable::clear()
{
    // Going through set keeps the derived columns in agreement, and every slot is covered, not
    // just the modes in use.
    for (int k = 0; k < maxModes; ++k)
        set (k, StringMode {});
}

// length must not be zero, as it is after reset; callers check it first.
double StringGlide::pitch() const { return from + (double)smootherStep ((float)position / (float)length) * (to - from); }

StringVoice::StringVoice (int stringIndexToUse) :
    stringIndex (stringIndexToUse),
    setup (StringSetup::standard (stringIndexToUse))
{
    modes.clear();
    forgetPickModeCounts();
}

void StringVoice::prepare (double newSampleRate)
{
    // Before the rate changes, so a waiting pick is completed at the rate it was made for.
    settle();
    sampleRate = newSampleRate;
    forgetPickModeCounts();
    // One-pole smoothing coefficients: at 48 kHz the low one is 1 - exp (-0.196) = 0.18, the high
    // one 0.57.
    noise.lowCoeff = 1.0f - std::exp (-noiseLowCutoffRadians / (float)sampleRate);
    noise.highCoeff = 1.0f - std::exp (-noiseHighCutoffRadians / (float)sampleRate);
    reset();
}

void StringVoice::reset()
{
    // A waiting pick still draws its randoms, as it would have at its start.
    settle();
    // From here on the note, noise and glide go back to rest, while the bend, the setup and the
    // finger vibrato's depth stay as the player set them.
    note.active = false;
    note.keyHeld = false;
    modeCount = 0;
    extraDamping = 0.0f;
    noise.attack = 0.0f;
    noise.thump = 0.0f;
    noise.fretClick = 0.0f;
    noise.low = 0.0f;
    noise.high = 0.0f;
    glide.running = false;
    glide.slidingOff = false;
    glide.length = 0;
    glide.position = 0;
    glide.scrapeLevel = 0.0f;
    refresh.countdown = 0;
    note.number = -1;
    note.pickDirection = 1.0f;
    note.time = 0.0f;
    noise.attackTime = defaultAttackNoiseTime;
    noise.release = 0.0f;
    noise.thumpTime = defaultThumpNoiseTime;
    noise.chainGain3200 = 1.0f;
    noise.chainGain2600 = 1.0f;
    noise.legato = 0.0f;
    noise.fretClickSign = 1.0f;
    glide.fretUnderFinger = 0;
    modes.clear();
    refresh.key.written = false;
}

void StringVoice::setBend (float semitones)
{
    const auto x = std::clamp (semitones, -maxBendSemitones, maxBendSemitones);
    // Compared with the last bend accepted, so repeats cost nothing, yet a slow drift still gets
    // through once its small steps add up to the threshold.
    if (std::abs (bendSemitones - x) > bendChangeThreshold)
    {
        settle();
        bendSemitones = x;
        refresh.countdown = 0;
    }
}

void StringVoice::setSetup (int nutNote, int capoFret)
{
    settle();
    setup.nutNote = nutNote;
    setup.capoFret = capoFret;
    forgetPickModeCounts();
    // The sounding note keeps its number and only its fret is counted anew from the capo: note 45
    // on a nut of 40 is fret 5, and fret 3 once a capo sits at 2. Notes below the open note give
    // negative frets.
    if (note.active)
        note.fret = note.number - setup.openNote();
    refresh.countdown = 0;
}

void StringVoice::setFingerVibrato (float depthSemitones)
{
    settle();
    fingerVibratoDepth = std::max (0.0f, depthSemitones);
}

// Semitones from the nut itself, not the capo, following a running glide but leaving out bend and
// vibrato. It is negative for a note below the nut.
double StringVoice::fingerPositionFromNut() const
{
    auto position = note.pitch;
    if (glide.running && glide.length > 0)
        position = glide.pitch();
    return position - (double)setup.nutNote;
}

float StringVoice::currentPitch() const
{
    auto base = note.pitch;

    if (glide.running && glide.length > 0)
        base = glide.pitch();

    if (note.articulation == Articulation::vibrato)
        base += vibratoCents (note.time, note.velocity) / 100.0f;

    if (fingerVibratoDepth > 0.0f)
        base += fingerVibratoDepth * fingerVibratoShape (note.time);

    // In semitones: a full-velocity pick on the low E starts 0.04 sharp, and 60 ms later is down
    // to about 0.015. Half velocity gives only 31 % of that.
    const auto rise = std::pow (note.velocity, pluckRiseExponent) * pluckRiseCents * (1.0f - (float)stringIndex * pluckRiseShareLostAcrossStrings / 5.0f) *
                      std::exp (-note.time / pluckRiseSeconds) / 100.0f;
    return (float)(((double)bendSemitones + base) + (double)rise);
}

// note.velocity must already be set, as the scrape's level reads it.
void StringVoice::startGlide (double from, double to, double seconds)
{
    // At least one sample, so that pitch() never divides by zero after this, even for a glide of
    // no duration.
    glide.length = std::max (1, (int)(seconds * sampleRate));
    glide.position = 0;
    glide.from = from;
    glide.to = to;

    const auto distance = std::abs (to - from);
    glide.running = distance > glideDistanceThreshold;
    // floor rather than a cast, so positions below the nut also round downwards: -0.5 becomes -1,
    // not 0.
    glide.fretUnderFinger = (int)std::floor (from - setup.nutNote);
    noise.fretClick = 0.0f;
    // Two semitones at velocity 0.5 give 0.725 * 0.0018 * 0.444 = 0.00058. Distances under 1.125
    // semitones all count as a quarter.
    glide.scrapeLevel = glide.running ? (note.velocity * scrapeSharePerVelocity + scrapeShareAtRest) * scrapeLevel *
                                            (float)std::clamp (distance / fullScrapeSemitones, smallestScrapeShare, 1.0)
                                      : 0.0f;
}

void StringVoice::start (int midiNote, float newVelocity, int newArticulation, float pickSign)
{
    startDeferred (midiNote, newVelocity, newArticulation, pickSign);
    settle();
}

void StringVoice::placeNote (int midiNote, float newVelocity, int newArticulation, float pickSign)
{
    note.number = midiNote;
    note.fret = midiNote - setup.openNote();
    // A velocity of zero or less becomes the softest pick, not silence.
    note.velocity = newVelocity < smallestVelocity ? smallestVelocity : std::min (1.0f, newVelocity);
    note.pickDirection = pickSign >= 0.0f ? 1.0f : -1.0f;
    note.articulation = newArticulation;
    note.active = true;
    note.keyHeld = true;
    note.time = 0.0f;
    extraDamping = 0.0f;
    glide.slidingOff = false;
    noise.release = 0.0f;
    noise.low = 0.0f;
    noise.high = 0.0f;
    // The pitch is the destination from the outset; while a slide runs, currentPitch reads the
    // glide instead, which ends on this same value.
    note.pitch = midiNote;

    // The slide cannot start below the string's lowest note: 34 without a capo starts from 33, and
    // 33 itself has no distance to cover, so its glide does not run. The other articulations pass
    // a glide of no distance, which clears what an earlier glide left behind.
    if (note.articulation == Articulation::slideUp)
        startGlide (std::max (midiNote - slideUpSemitones, setup.lowestNote()),
                    midiNote,
                    (1.0 - (double)note.velocity) * slideUpSecondsPerSoftness + fastestSlideUpSeconds);
    else
        startGlide (midiNote, midiNote, 0.0);
}
} // namespace dunmere
