#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The last steps of every output sample: DC blocking of the strings and
// sample layer, the output trim, and writing mono or stereo.
namespace OutputStage
{
inline constexpr float dcBlockerPole = 0.995f;
inline constexpr float silentTrimDb = -100.0f; // at or below this the output is silence

inline float gainForTrim (float trimDb) { return trimDb > silentTrimDb ? std::pow (10.0f, trimDb * 0.05f) : 0.0f; }

inline float blockDc (float x, float& lastInput, float& lastOutput)
{
    const auto y = x - lastInput + dcBlockerPole * lastOutput;
    lastInput = x;
    lastOutput = y;
    return y;
}

// Mono carries the mean of the two scrape channels; stereo carries them apart.
inline void writeFrame (juce::AudioBuffer<float>& buffer, int index, float centre, float left, float right)
{
    if (buffer.getNumChannels() == 1)
    {
        buffer.setSample (0, index, (left + right) * 0.5f + centre);
    }
    else if (buffer.getNumChannels() >= 2)
    {
        buffer.setSample (0, index, left + centre);
        buffer.setSample (1, index, right + centre);
    }
}
} // namespace OutputStage
