#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace dunmere
{
// A cabinet impulse response read from a WAV file: mono or stereo, at any
// rate from 8 kHz to 384 kHz, at most ten seconds, finite and not silent.
struct ImpulseResponse
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// The one path by which a user's impulse response comes in: reads the whole
// file off the audio thread and checks it. On failure the result says why
// (for the player) and the response is left as it was.
juce::Result readImpulseResponseFile (const juce::File& file, ImpulseResponse& response);
} // namespace dunmere
