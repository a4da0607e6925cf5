#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace dunmere
{
// The last steps of every output sample: DC blocking of the strings and
// sample layer, the output trim, and writing mono or stereo. The blocker's
// memory is the stage's state; the trim is read once per block.
class OutputStage
{
public:
    static constexpr float dcBlockerPole = 0.995f;
    static constexpr float silentTrimDb = -100.0f; // at or below this the output is silence
    static constexpr int maxRunSamples = 256;      // the longest run writeStringsAlone takes

    static float gainForTrim (float trimDb) { return trimDb > silentTrimDb ? std::pow (10.0f, trimDb * 0.05f) : 0.0f; }

    // Mono carries the mean of the two scrape channels; stereo carries them apart.
    static void writeFrame (juce::AudioBuffer<float>& buffer, int index, float centre, float left, float right)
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

    // Forgets the blocker's memory (a new sample rate, a new start).
    void reset()
    {
        lastInput = 0.0f;
        lastOutput = 0.0f;
    }

    void setTrim (float trimDb) { gain = gainForTrim (trimDb); }

    // Zeros into a blocker whose memory holds positive zeros come out as
    // positive zeros, the very bits of a cleared buffer.
    bool atRest() const { return std::bit_cast<uint32_t> (lastInput) == 0 && std::bit_cast<uint32_t> (lastOutput) == 0; }

    float blockDc (float x)
    {
        const auto y = x - lastInput + dcBlockerPole * lastOutput;
        lastInput = x;
        lastOutput = y;
        return y;
    }

    // One output frame: the strings and sample layer with their DC blocked,
    // the pick scrapes beside them, everything trimmed.
    void write (juce::AudioBuffer<float>& buffer, int index, float stringsAndSamples, const float (&scrape)[2])
    {
        const auto y = blockDc (stringsAndSamples);
        writeFrame (buffer, index, y * gain, scrape[0] * gain, scrape[1] * gain);
    }

    // The same frames for a run of samples while no recording and no pick
    // scrape plays, with the blocker's memory in registers across the run.
    void writeStringsAlone (juce::AudioBuffer<float>& buffer, int start, const float* strings, int length)
    {
        auto input = lastInput;
        auto output = lastOutput;
        float centre[maxRunSamples];
        for (int k = 0; k < length; ++k)
        {
            const auto y = strings[k] - input + dcBlockerPole * output;
            input = strings[k];
            output = y;
            centre[k] = y * gain;
        }
        lastInput = input;
        lastOutput = output;

        // As writeFrame writes the frames with silent scrapes: mono adds their mean, stereo each of them.
        if (buffer.getNumChannels() == 1)
        {
            auto* mono = buffer.getWritePointer (0, start);
            for (int k = 0; k < length; ++k)
                mono[k] = (0.0f + 0.0f) * 0.5f + centre[k];
        }
        else if (buffer.getNumChannels() >= 2)
            for (int channel = 0; channel < 2; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel, start);
                for (int k = 0; k < length; ++k)
                    samples[k] = 0.0f + centre[k];
            }
    }

private:
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
    float gain = 1.0f;
};
} // namespace dunmere
