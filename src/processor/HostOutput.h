#pragma once

#include "engine/chain/Stage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace dunmere
{
// Writes a run that has passed the chain into the host's buffer: a mono
// output carries the mean of the stereo pair plus the mono signal, a stereo
// output the pair apart with the mono signal on both sides.
struct HostOutput
{
    static void write (juce::AudioBuffer<float>& buffer, int start, const StageRun& run)
    {
        const auto channels = buffer.getNumChannels();
        if (channels < 1)
            return;
        if (!run.stereoSounding)
        {
            // The silent pair still counts as zeros added, so that a negative
            // zero leaves as a positive one, just as when the pair sounds.
            for (int channel = 0; channel < std::min (channels, 2); ++channel)
            {
                auto* samples = buffer.getWritePointer (channel, start);
                for (int k = 0; k < run.length; ++k)
                    samples[k] = run.mono[k] + 0.0f;
            }
        }
        else if (channels == 1)
        {
            auto* mono = buffer.getWritePointer (0, start);
            for (int k = 0; k < run.length; ++k)
                mono[k] = (run.left[k] + run.right[k]) * 0.5f + run.mono[k];
        }
        else
        {
            auto* left = buffer.getWritePointer (0, start);
            auto* right = buffer.getWritePointer (1, start);
            for (int k = 0; k < run.length; ++k)
            {
                left[k] = run.left[k] + run.mono[k];
                right[k] = run.right[k] + run.mono[k];
            }
        }
    }
};
} // namespace dunmere
