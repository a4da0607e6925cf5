#pragma once

#include "engine/rig/RoomReverb.h"
#include "processor/rig/Amp.h"
#include "processor/rig/Cabinet.h"
#include "processor/rig/RigSettings.h"
#include "processor/rig/StereoDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace dunmere
{
// The guitar's amp rig: drive pedal and amp (oversampled, mono), cabinet,
// delay and reverb (stereo). It takes the finished direct input, mono (a
// stereo source is summed first), and gives stereo.
class Rig
{
public:
    void prepare (double sampleRate, int largestRun);
    void reset();

    // Audio thread, between runs.
    void setSettings (const RigSettings& settings);

    // Any length; runs longer than the prepared largest run are taken in parts.
    void process (const float* mono, float* left, float* right, int length);

    // Off the audio thread: the cabinet's impulse response.
    Cabinet& cabinet() { return cabinetStage; }

    // How long the output keeps sounding once the input falls silent.
    double tailSeconds() const;
    // The amp's oversampling delay, in host samples, rounded.
    int latencySamples() const;

private:
    void processRun (const float* mono, float* left, float* right, int length);

    double rate = 48000.0;
    int runLength = 0;
    Amp amp;
    Cabinet cabinetStage;
    StereoDelay delay;
    RoomReverb reverb;
    RigSettings current;
    std::vector<float> ampRun; // sized in prepare
};
} // namespace dunmere
