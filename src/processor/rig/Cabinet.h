#pragma once

#include "processor/rig/ImpulseResponseFile.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace dunmere
{
// Speaker, box and microphone by convolution. The built-in responses are the
// project's own modelled cabinets; "Off" is a plain impulse, so that leaving
// and choosing a cabinet crossfades like any other change. Responses are
// chosen off the audio thread; the convolution builds the new engine on its
// own background thread and swaps it in wait-free, crossfading, in process.
//
// The convolution's own hand-over of a new response is not safe to call from
// one thread while another processes, so while audio runs a choice waits in
// a one-slot mailbox and the audio thread passes it on before its next run;
// the message thread frees what the audio thread has passed on. Before the
// first run after prepare, and after reset, a choice goes straight in.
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
    // Off the audio thread, now and then: frees the choices the audio thread passed on.
    void collectPassedOn();

    // Stereo in place, lengths up to the largest run.
    void process (float* left, float* right, int length);

    // The response's length in seconds, for the rig's tail.
    double responseSeconds() const { return responseLength.load(); }

    ~Cabinet();

private:
    struct Choice
    {
        int builtInIndex = -1; // a built-in response, or -1 for the samples below
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        bool stereo = false;
        bool normalise = false;
    };

    void submit (std::unique_ptr<Choice> choice);
    void passOn (Choice& choice);

    std::atomic<bool> running { false };       // the audio thread processes: choices wait for it
    std::atomic<Choice*> waiting { nullptr };  // the latest choice, for the audio thread
    std::atomic<Choice*> passedOn { nullptr }; // passed on by the audio thread, for the message thread to free
    juce::dsp::ConvolutionMessageQueue queue;
    juce::dsp::Convolution convolution;
    std::atomic<double> responseLength { 0.0 };
    std::atomic<bool> stereoResponse { false }; // a mono response is convolved once and copied
};
} // namespace dunmere
