#pragma once

#include "processor/rig/ImpulseResponseFile.h"

#include <juce_dsp/juce_dsp.h>

namespace dunmere
{
// Speaker, box and microphone by convolution. The built-in responses are the
// project's own modelled cabinets; "Off" is a plain impulse, so that leaving
// and choosing a cabinet crossfades like any other change. Responses are
// chosen off the audio thread; the convolution builds the new engine on its
// own background thread and swaps it in wait-free, crossfading, in process.
class Cabinet
{
public:
    static constexpr int builtInCount = 4;
    static constexpr int offChoice = builtInCount;
    static const char* builtInName (int index);

    Cabinet();

    void prepare (double sampleRate, int largestRun);
    void reset();

    // Off the audio thread.
    void chooseBuiltIn (int index);
    void chooseOff();
    juce::Result chooseUserFile (const juce::File& file);

    // Stereo in place, lengths up to the largest run.
    void process (float* left, float* right, int length);

    // The response's length in seconds, for the rig's tail.
    double responseSeconds() const { return responseLength.load(); }

private:
    juce::dsp::ConvolutionMessageQueue queue;
    juce::dsp::Convolution convolution;
    std::atomic<double> responseLength { 0.0 };
    std::atomic<bool> stereoResponse { false }; // a mono response is convolved once and copied
};
} // namespace dunmere
