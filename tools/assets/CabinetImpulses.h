#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dunmere
{
// The built-in cabinet impulse responses, from a modelled speaker in a
// modelled box before a modelled microphone.
namespace cabinets
{
inline constexpr int sampleRate = 48000;

struct Peak
{
    double hz, decibels, q;
};

struct SpeakerCabinet
{
    double coneHz, coneQ;     // the cone's free-air resonance on its suspension
    Peak box;                 // the enclosure's air and panel resonance
    bool openBack;            // rear radiation cancels the lowest octave
    Peak breakUp[3];          // the cone's break-up modes
    double rollOffHz;         // above it the cone no longer moves as a piston
    double micDistanceMetres; // from the grille
    double micAngleDegrees;   // off the cone's axis
};

juce::AudioBuffer<float> synthesise (const SpeakerCabinet& cabinet);

SpeakerCabinet tweedOpenBack1x12();
SpeakerCabinet britishClosedBack4x12();
SpeakerCabinet britishClosedBack4x12OffAxis();
SpeakerCabinet americanOpenBack2x12Room();
} // namespace cabinets
} // namespace dunmere
