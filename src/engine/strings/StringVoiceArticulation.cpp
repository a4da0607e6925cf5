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

// The pick's attack noise: its level at full velocity, how it grows with the
// velocity, and its time constant (s); palm-muted picks are louder and
// shorter, natural harmonics quieter.
constexpr float attackNoiseExponent = 1.35f;
constexpr float attackNoiseLevel = 0.014f;
constexpr float harmonicsAttackNoiseLevel = 0.006f;
constexpr float palmAttackNoiseExponent = 1.22f;
constexpr float palmAttackNoiseLevel = 0.022f;
constexpr float attackNoiseSeconds = 0.0075f;
constexpr float palmAttackNoiseSeconds = 0.0042f;

// A dead note's thump: brighter on higher notes, within limits.
constexpr float thumpLevelAtFullVelocity = 0.034f;
constexpr float thumpExponent = 1.35f;
constexpr float thumpFrequencyExponent = 0.18f;
constexpr float smallestThumpFactor = 0.78f;
constexpr float largestThumpFactor = 1.16f;
constexpr float thumpNoiseSeconds = 0.0042f;

// The release noise at full velocity (it grows with the velocity's square
// root): a key let go, a hand laid on a ringing string.
constexpr float releaseNoiseLevel = 0.0045f;
constexpr float dampedReleaseNoiseLevel = 0.004f;

// Legato: the finger rubs harder than on a slide up; larger intervals and
// softer notes glide longer.
constexpr float legatoScrapeBoost = 1.65f;
constexpr double legatoSecondsBase = 0.028;
constexpr double legatoSecondsPerSemitone = 0.017;
constexpr double legatoSoftnessBase = 1.3;
constexpr double legatoSoftnessPerVelocity = 0.7;
constexpr double shortestLegatoSeconds = 0.035;
constexpr double longestLegatoSeconds = 0.3;

// A slide-off: further and quicker the harder the key, and a loud scrape.
constexpr double slideOffSemitones = 2.8;
constexpr double slideOffSemitonesPerVelocity = 2.2;
constexpr double slideOffSeconds = 0.235;
constexpr double slideOffSecondsPerVelocity = 0.09;
constexpr double shortestSlideOffSeconds = 0.11;
constexpr double longestSlideOffSeconds = 0.24;
constexpr float slideOffScrapeBoost = 2.25f;

float thumpLevel (int note, float v)
{
    const auto frequency = std::pow (2.0f, ((float)note - 69.0f) / 12.0f) * 440.0f;
    return std::pow (v, thumpExponent) *
           (std::clamp (std::pow (frequency / thumpReferenceHz, thumpFrequencyExponent), smallestThumpFactor, largestThumpFactor) * thumpLevelAtFullVelocity);
}
} // namespace

void StringVoice::setAttackNoises (int midiNote)
{
    if (note.articulation == Articulation::palmMute)
    {
        noise.attack = std::pow (note.velocity, palmAttackNoiseExponent) * palmAttackNoiseLevel;
        noise.attackTime = palmAttackNoiseSeconds;
    }
    else if (note.articulation == Articulation::naturalHarmonics)
    {
        noise.attack = std::pow (note.velocity, attackNoiseExponent) * harmonicsAttackNoiseLevel;
        noise.attackTime = attackNoiseSeconds;
    }
    else
    {
        noise.attack = std::pow (note.velocity, attackNoiseExponent) * attackNoiseLevel;
        noise.attackTime = attackNoiseSeconds;
    }

    noise.thump = note.articulation == Articulation::deadNote ? thumpLevel (midiNote, note.velocity) : 0.0f;
    noise.thumpTime = thumpNoiseSeconds;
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

    const auto seconds = std::clamp ((legatoSoftnessBase - (double)std::clamp (newVelocity, 0.0f, 1.0f) * legatoSoftnessPerVelocity) *
                                         (std::abs (midiNote - p) * legatoSecondsPerSemitone + legatoSecondsBase),
                                     shortestLegatoSeconds,
                                     longestLegatoSeconds);
    startGlide (p, midiNote, seconds);
    refresh.countdown = 0;
    glide.scrapeLevel *= legatoScrapeBoost;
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
    const auto distance = std::min (p - bottom, vc * slideOffSemitonesPerVelocity + slideOffSemitones);
    const auto target = std::max (p - distance, bottom);
    const auto seconds = std::clamp (slideOffSeconds - vc * slideOffSecondsPerVelocity, shortestSlideOffSeconds, longestSlideOffSeconds);

    note.pitch = target;
    glide.slidingOff = true;
    startGlide (p, target, seconds);
    glide.scrapeLevel *= slideOffScrapeBoost;
    note.keyHeld = false;
    refresh.countdown = 0;
    return true;
}

void StringVoice::noteOff (int midiNote, bool autoSustain)
{
    // A waiting pick stays waiting: its excitation reads nothing a release
    // changes, and its refresh, made with the release's damping and followed
    // by the release's countdown, is the one the release would force.
    if (!note.active || note.number != midiNote)
        return;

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
        noise.release = std::sqrt (note.velocity) * releaseNoiseLevel;
    }
}

void StringVoice::dampIfReleased()
{
    if (!note.active || note.keyHeld || (glide.slidingOff && glide.running))
        return;

    settle();
    extraDamping = std::max (handDamping, extraDamping);
    noise.release = std::max (std::sqrt (note.velocity) * dampedReleaseNoiseLevel, noise.release);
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
    noise.release = std::max (std::sqrt (note.velocity) * releaseNoiseLevel, noise.release);
    refresh.countdown = 0;
}
} // namespace dunmere
