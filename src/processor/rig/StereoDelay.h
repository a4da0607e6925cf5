#pragma once

#include <vector>

namespace dunmere
{
// An echo on each channel: time in milliseconds or in beats of the host's
// tempo, feedback and wet/dry mix. Time changes glide, so turning the knob
// bends the repeats instead of clicking.
class StereoDelay
{
public:
    static constexpr double longestSeconds = 2.0;

    void prepare (double sampleRate);
    void reset();

    // Audio thread; feedback and mix 0..1.
    void setTime (double seconds);
    void setFeedback (float share);
    void setMix (float share);

    void process (float* left, float* right, int length);

    // Until the repeats have fallen 100 dB below the first.
    double tailSeconds() const;

private:
    double rate = 48000.0;
    std::vector<float> lines[2]; // sized in prepare, never on the audio thread
    int writeIndex = 0;
    float delaySamples = 1.0f;
    float targetDelaySamples = 1.0f;
    float glidePerSample = 0.0f; // share of the remaining change taken per sample
    float feedback = 0.0f;
    float mix = 0.0f;
};
} // namespace dunmere
