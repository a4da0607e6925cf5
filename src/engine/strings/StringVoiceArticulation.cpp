// What the articulations do at the level of a whole note: the pick's attack
// noises, legato glides, the slide-off gesture and the damping on release.
#include "engine/strings/StringTuning.h"
#include "engine/strings/StringVoice.h"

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

float thumpLevel (int note, float v)
{
    const auto frequency = std::pow (2.0f, ((float)note - 69.0f) / 12.0f) * 440.0f;
    return std::pow (v, 1.35f) * (std::clamp (std::pow (frequency / thumpReferenceHz, 0.18f), 0.78f, 1.16f) * 0.034f);
}
} // namespace

void StringVoice::setAttackNoises (int midiNote)
{
    if (note.articulation == Articulation::palmMute)
    {
        noise.attack = std::pow (note.velocity, 1.22f) * 0.022f;
        noise.attackTime = 0.0042f;
    }
    else if (note.articulation == Articulation::naturalHarmonics)
    {
        noise.attack = std::pow (note.velocity, 1.35f) * 0.006f;
        noise.attackTime = 0.0075f;
    }
    else
    {
        noise.attack = std::pow (note.velocity, 1.35f) * 0.014f;
        noise.attackTime = 0.0075f;
    }

    noise.thump = note.articulation == Articulation::deadNote ? thumpLevel (midiNote, note.velocity) : 0.0f;
    noise.release = 0.0f;
    noise.thumpTime = 0.0042f;
}

bool StringVoice::legatoTo (int midiNote, float newVelocity)
{
    if (!note.active || !setup.isPlayable (midiNote))
        return false;

    settle();
    const auto p = (double)currentPitch();
    note.number = midiNote;
    note.velocity = std::clamp (newVelocity, 0.01f, 1.0f);
    note.fret = midiNote - setup.openNote();
    noise.legato = 0.0f;
    note.pitch = midiNote;
    note.keyHeld = true;
    note.articulation = Articulation::legatoSlide;
    glide.slidingOff = false;

    // Larger intervals and softer notes glide longer.
    const auto seconds = std::clamp ((1.3 - (double)std::clamp (newVelocity, 0.0f, 1.0f) * 0.7) * (std::abs (midiNote - p) * 0.017 + 0.028), 0.035, 0.3);
    startGlide (p, midiNote, seconds);
    refresh.countdown = 0;
    glide.scrapeLevel *= 1.65f;
    return true;
}

bool StringVoice::slideOff (float keyVelocity)
{
    if (!note.active)
        return false;

    settle();
    const auto p = (double)currentPitch();
    const auto open = (double)setup.openNote();
    const auto bottom = stringIndex == 0 && p < open - slideOffLowStringMargin ? (double)setup.lowestNote() : open;
    if (p - bottom < shortestSlide)
        return false;

    const auto vc = (double)std::clamp (keyVelocity, 0.0f, 1.0f);
    const auto distance = std::min (p - bottom, vc * 2.2 + 2.8);
    const auto target = std::max (p - distance, bottom);
    const auto seconds = std::clamp (0.235 - vc * 0.09, 0.11, 0.24);

    note.pitch = target;
    glide.slidingOff = true;
    startGlide (p, target, seconds);
    glide.scrapeLevel *= 2.25f;
    note.keyHeld = false;
    refresh.countdown = 0;
    return true;
}

void StringVoice::noteOff (int midiNote, bool autoSustain)
{
    if (!note.active || note.number != midiNote)
        return;

    settle();
    note.keyHeld = false;
    if (glide.slidingOff && glide.running)
        return;

    refresh.countdown = 0;
    if (autoSustain)
    {
        extraDamping = 0.0f;
        noise.release = 0.0f;
    }
    else
    {
        extraDamping = handDamping;
        noise.release = std::sqrt (note.velocity) * 0.0045f;
    }
}

void StringVoice::dampIfReleased()
{
    if (!note.active || note.keyHeld || (glide.slidingOff && glide.running))
        return;

    settle();
    extraDamping = std::max (handDamping, extraDamping);
    noise.release = std::max (std::sqrt (note.velocity) * 0.004f, noise.release);
    refresh.countdown = 0;
}

void StringVoice::handDamp()
{
    if (!note.active)
        return;

    settle();
    note.keyHeld = false;
    if (glide.slidingOff && glide.running)
        return;

    extraDamping = std::max (handDamping, extraDamping);
    noise.release = std::max (std::sqrt (note.velocity) * 0.0045f, noise.release);
    refresh.countdown = 0;
}
} // namespace dunmere
