// What the articulations do at the level of a whole note: the pick's attack
// noises, legato glides, the slide-off gesture and the damping on release.
#include "StringTuning.h"
#include "StringVoice.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr float handDamping = 57.56f;            // 1/s of a hand lying on a released string
constexpr double slideOffLowStringMargin = 0.01; // below its open note by this the low string may slide further down
constexpr double shortestSlide = 0.35;           // semitones
constexpr float thumpReferenceHz = 164.8138f;    // note 52: thump factor 1

// Velocity 0.5 gives about 0.39 of the full level. The pitch factor follows the frequency ratio to
// the power 0.18: note 40, an octave below the reference, gets about 0.88, and the clamp keeps
// extreme notes between 0.78 and 1.16.
float thumpLevel (int note, float v)
{
    const auto frequency = std::pow (2.0f, ((float)note - 69.0f) / 12.0f) * 440.0f;
    return std::pow (v, 1.35f) * (std::clamp (std::pow (frequency / thumpReferenceHz, 0.18f), 0.78f, 1.16f) * 0.034f);
}
} // namespace

// Reads the velocity and articulation members, so start assigns both before calling it. Release
// noise is cleared here so that the end of the previous note does not sound into the new one.
void StringVoice::setAttackNoises (int note)
{
    if (articulation == Articulation::palmMute)
    {
        attackNoise = std::pow (velocity, 1.22f) * 0.022f;
        attackNoiseTime = 0.0042f;
    }
    else if (articulation == Articulation::naturalHarmonics)
    {
        attackNoise = std::pow (velocity, 1.35f) * 0.006f;
        attackNoiseTime = 0.0075f;
    }
    else
    {
        attackNoise = std::pow (velocity, 1.35f) * 0.014f;
        attackNoiseTime = 0.0075f;
    }

    thumpNoise = articulation == Articulation::deadNote ? thumpLevel (note, velocity) : 0.0f;
    releaseNoise = 0.0f;
    thumpNoiseTime = 0.0042f;
}

bool StringVoice::legatoTo (int note, float newVelocity)
{
    if (!active || !setup.isPlayable (note))
        return false;

    // Taken before velocity and articulation are overwritten, because currentPitch depends on
    // both; the glide then leaves from the pitch that was sounding.
    const auto p = (double)currentPitch();
    midiNote = note;
    velocity = std::clamp (newVelocity, 0.01f, 1.0f);
    fret = note - setup.openNote();
    legatoNoise = 0.0f;
    notePitch = note;
    keyHeld = true;
    articulation = Articulation::legatoSlide;
    slidingOff = false;

    // Larger intervals and softer notes glide longer.
    const auto seconds = std::clamp ((1.3 - (double)std::clamp (newVelocity, 0.0f, 1.0f) * 0.7) * (std::abs (note - p) * 0.017 + 0.028), 0.035, 0.3);
    // At velocity 0.5 a glide of 5 semitones takes 0.95 * (0.085 + 0.028), about 0.107 s.
    startGlide (p, note, seconds);
    refreshCountdown = 0;
    // startGlide sets scrapeLevel afresh, so the scaling has to come after it. A glide with no
    // distance leaves it at zero.
    scrapeLevel *= 1.65f;
    return true;
}

bool StringVoice::slideOff (float keyVelocity)
{
    if (!active)
        return false;

    const auto p = (double)currentPitch();
    const auto open = (double)setup.openNote();
    const auto bottom = stringIndex == 0 && p < open - slideOffLowStringMargin ? (double)setup.lowestNote() : open;
    // Too little room for an audible slide: the note is left exactly as it was, still held if it
    // was held.
    if (p - bottom < shortestSlide)
        return false;

    const auto vc = (double)std::clamp (keyVelocity, 0.0f, 1.0f);
    // The slide covers 2.8 to 5 semitones, less if the string runs out. From 45 on a string open
    // at 40, velocity 0.5 gives 3.9 semitones and a target of 41.1, reached in 0.19 s.
    const auto distance = std::min (p - bottom, vc * 2.2 + 2.8);
    const auto target = std::max (p - distance, bottom);
    const auto seconds = std::clamp (0.235 - vc * 0.09, 0.11, 0.24);

    notePitch = target;
    slidingOff = true;
    startGlide (p, target, seconds);
    scrapeLevel *= 2.25f;
    keyHeld = false;
    refreshCountdown = 0;
    return true;
}

void StringVoice::noteOff (int note, bool autoSustain)
{
    // legatoTo moves midiNote on, so releasing the key of an earlier note in a legato chain does
    // nothing here.
    if (!active || midiNote != note)
        return;

    keyHeld = false;
    // A running slide-off ends the note itself; hand damping now would choke it halfway.
    if (slidingOff && gliding)
        return;

    refreshCountdown = 0;
    if (autoSustain)
    {
        extraDamping = 0.0f;
        releaseNoise = 0.0f;
    }
    else
    {
        extraDamping = handDamping;
        releaseNoise = std::sqrt (velocity) * 0.0045f;
    }
}

void StringVoice::dampIfReleased()
{
    if (!active || keyHeld || (slidingOff && gliding))
        return;

    // Taking the maximum lets this be called repeatedly without the damping adding up, and keeps a
    // stronger value that is already set.
    extraDamping = std::max (handDamping, extraDamping);
    releaseNoise = std::max (std::sqrt (velocity) * 0.004f, releaseNoise);
    refreshCountdown = 0;
}

// Unlike dampIfReleased this also stops a held note, so it lets go of the key first. A running
// slide-off is still left to finish.
void StringVoice::handDamp()
{
    if (!active)
        return;

    keyHeld = false;
    if (slidingOff && gliding)
        return;

    extraDamping = std::max (handDamping, extraDamping);
    releaseNoise = std::max (std::sqrt (velocity) * 0.0045f, releaseNoise);
    refreshCountdown = 0;
}
} // namespace dunmere
