/*
 * Holds the state of one string voice and turns a note into a pitch path and a set of vibrating
 * modes. start fills in the note's state, sets its noises and glide, then excites the modes and
 * computes their coefficients. currentPitch combines the note or running glide with bend, vibrato
 * and the pluck's rise, all timed by noteTime. The mode table is written through set, which also
 * refreshes the values derived from each record. Changes to bend or tuning zero refreshCountdown
 * instead of recomputing coefficients on the spot.
 */
#include "StringVoice.h"
#include "StringTuning.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float noiseLowCutoffRadians = 9424.778f;   // 2 pi * 1500 Hz
constexpr float noiseHighCutoffRadians = 40840.707f; // 2 pi * 6500 Hz
constexpr float maxBendSemitones = 24.0f;
constexpr float bendChangeThreshold = 1e-6f;
constexpr float smallestVelocity = 0.01f;
constexpr float defaultAttackNoiseTime = 0.0075f;
constexpr float defaultThumpNoiseTime = 0.0042f;
constexpr double glideDistanceThreshold = 1e-6;

// Vibrato: a 5.1 Hz wobble whose phase itself wanders slowly.
constexpr float vibratoRateHz = 5.1f;
constexpr float vibratoWanderRadians = 3.3300881f; // per second
constexpr float vibratoWanderCycles = 0.035f;
constexpr float vibratoOnsetSeconds = 0.12f;

// A hard pick briefly drives the string sharp.
constexpr float pluckRiseSeconds = 0.06f;

// Slide Up starts two semitones below its note.
constexpr int slideUpSemitones = 2;

// The wander shifts the phase by at most 0.035 cycles either way, which moves the rate between
// about 4.98 and 5.22 Hz.
float vibratoPhase (float t) { return (std::sin (t * vibratoWanderRadians) * vibratoWanderCycles + t * vibratoRateHz) * twoPi; }

float fingerVibratoShape (float t) { return std::sin (vibratoPhase (t)); }

// Depth runs from 21 cents for the softest note to 30 at full velocity. The onset factor is 0 at
// the start and about 0.63 after 0.12 s, so the note begins on pitch. Dividing by 1.15, the sum of
// the two sine weights, keeps the result within the depth.
float vibratoCents (float t, float noteVelocity)
{
    const auto phase = vibratoPhase (t);
    const auto onset = 1.0f - std::exp (-t / vibratoOnsetSeconds);
    const auto depth = noteVelocity * 9.0f + 21.0f;
    return onset * depth * (std::sin (2.0f * phase + 0.65f) * 0.15f + std::sin (phase)) / 1.15f;
}
} // namespace

// For a state x + iy the velocity is (-decay + i omega)(x + iy). Multiplying by the coupling and
// keeping the real part gives the two read weights. They are stored copies, so this must run again
// whenever a source value changes.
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
    // The values are listed in the order StringMode declares its fields; reordering either side
    // alone would silently mix them up. Step and read-out are left out because set derives them
    // again.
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
    deriveStepAndReadOut (p1, k);
    deriveStepAndReadOut (p2, k);
}

void ModeTable::clear()
{
    // Goes through set so the derived arrays are filled as well: a default mode gets a step of 1
    // and silent read-outs.
    for (int k = 0; k < maxModes; ++k)
        set (k, StringMode {});
}

StringVoice::StringVoice (int stringIndexToUse) :
    stringIndex (stringIndexToUse),
    setup (StringSetup::standard (stringIndexToUse))
{
    // The table's arrays have no initial values of their own, so they are filled before anything
    // can read them.
    modes.clear();
}

void StringVoice::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // One-pole coefficients for the two noise filters; at 44100 Hz they come to about 0.19 and
    // 0.60. They depend on the sample rate, so prepare must run before rendering.
    noiseLowCoeff = 1.0f - std::exp (-noiseLowCutoffRadians / (float)sampleRate);
    noiseHighCoeff = 1.0f - std::exp (-noiseHighCutoffRadians / (float)sampleRate);
    reset();
}

// Silences the string but keeps what belongs to the player's settings: tuning, capo, bend, finger
// vibrato depth and the last pickup and controls. The random state also runs on.
void StringVoice::reset()
{
    active = false;
    keyHeld = false;
    modeCount = 0;
    extraDamping = 0.0f;
    attackNoise = 0.0f;
    thumpNoise = 0.0f;
    fretClick = 0.0f;
    noiseLow = 0.0f;
    noiseHigh = 0.0f;
    gliding = false;
    slidingOff = false;
    glideLength = 0;
    glidePosition = 0;
    scrapeLevel = 0.0f;
    refreshCountdown = 0;
    midiNote = -1;
    pickDirection = 1.0f;
    noteTime = 0.0f;
    attackNoiseTime = defaultAttackNoiseTime;
    releaseNoise = 0.0f;
    thumpNoiseTime = defaultThumpNoiseTime;
    chainGain3200 = 1.0f;
    chainGain2600 = 1.0f;
    legatoNoise = 0.0f;
    fretClickSign = 1.0f;
    lastFret = 0;
    modes.clear();
    // The table was just cleared, so the stored key no longer describes it; left set, a matching
    // refresh would be skipped and the cleared coefficients kept.
    lastRefresh.written = false;
}

void StringVoice::setBend (float semitones)
{
    const auto x = std::clamp (semitones, -maxBendSemitones, maxBendSemitones);
    // Repeated bend messages with the same value do not bring the next refresh forward.
    if (std::abs (bendSemitones - x) > bendChangeThreshold)
    {
        bendSemitones = x;
        refreshCountdown = 0;
    }
}

void StringVoice::setSetup (int nutNote, int capoFret)
{
    setup.nutNote = nutNote;
    setup.capoFret = capoFret;
    // The pitch stays, so the fret must be counted again from the new open note. An idle voice may
    // have midiNote at -1, which would give a meaningless fret.
    if (active)
        fret = midiNote - setup.openNote();
    refreshCountdown = 0;
}

void StringVoice::setFingerVibrato (float depthSemitones) { fingerVibratoDepth = std::max (0.0f, depthSemitones); }

double StringVoice::fingerPositionFromNut() const
{
    auto position = notePitch;
    // The length test guards the division. currentPitch uses the same curve, so finger and pitch
    // move together.
    if (gliding && glideLength > 0)
        position = glideFrom + (double)smootherStep ((float)glidePosition / (float)glideLength) * (glideTo - glideFrom);
    return position - (double)setup.nutNote;
}

float StringVoice::currentPitch() const
{
    auto base = notePitch;

    if (gliding && glideLength > 0)
        base = glideFrom + (double)smootherStep ((float)glidePosition / (float)glideLength) * (glideTo - glideFrom);

    if (articulation == Articulation::vibrato)
        base += vibratoCents (noteTime, velocity) / 100.0f;

    if (fingerVibratoDepth > 0.0f)
        base += fingerVibratoDepth * fingerVibratoShape (noteTime);

    // At full velocity the rise starts at 4 cents on string 0 and 2 cents on string 5, and shrinks
    // to about 37 percent every 0.06 s. The division by 100 turns cents into semitones.
    const auto rise = std::pow (velocity, 1.7f) * 4.0f * (1.0f - (float)stringIndex * 0.5f / 5.0f) * std::exp (-noteTime / pluckRiseSeconds) / 100.0f;
    return (float)(((double)bendSemitones + base) + (double)rise);
}

void StringVoice::startGlide (double from, double to, double seconds)
{
    // At least one sample, so the glide position can be divided by the length even for a zero
    // duration.
    glideLength = std::max (1, (int)(seconds * sampleRate));
    glidePosition = 0;
    glideFrom = from;
    glideTo = to;

    const auto distance = std::abs (to - from);
    // Equal end points cancel any running glide, which start uses for notes that do not slide.
    // notePitch is not touched here, so callers set it to the glide's end themselves.
    gliding = distance > glideDistanceThreshold;
    lastFret = (int)std::floor (from - setup.nutNote);
    fretClick = 0.0f;
    // Distances up to 1.125 semitones count as a quarter and those from 4.5 as the full level; the
    // softest notes keep a little over 0.45 of it.
    scrapeLevel = gliding ? (velocity * 0.55f + 0.45f) * 0.0018f * (float)std::clamp (distance / 4.5, 0.25, 1.0) : 0.0f;
}

void StringVoice::start (int note, float newVelocity, int newArticulation, float pickSign)
{
    if (!setup.isPlayable (note))
        return;

    midiNote = note;
    fret = note - setup.openNote();
    velocity = newVelocity < smallestVelocity ? smallestVelocity : std::min (1.0f, newVelocity);
    pickDirection = pickSign >= 0.0f ? 1.0f : -1.0f;
    articulation = newArticulation;
    active = true;
    keyHeld = true;
    noteTime = 0.0f;
    extraDamping = 0.0f;
    slidingOff = false;
    // Must follow the assignments of velocity and articulation, which it reads.
    setAttackNoises (note);
    noiseLow = 0.0f;
    noiseHigh = 0.0f;
    notePitch = note;

    if (articulation == Articulation::slideUp)
        startGlide (std::max (note - slideUpSemitones, setup.lowestNote()), note, (1.0 - (double)velocity) * 0.09 + 0.035);
    else
        startGlide (note, note, 0.0);

    excite (velocity, articulation);
    // start receives no pickup or controls, so the new note begins with the stored ones.
    updateCoefficients (lastPickup, lastControls);
}
} // namespace dunmere
