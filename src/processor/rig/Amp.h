#pragma once

#include "engine/rig/OnePole.h"
#include "engine/rig/ToneStack.h"
#include "processor/rig/DrivePedal.h"
#include "processor/rig/OutputTransformer.h"
#include "processor/rig/PowerStage.h"
#include "processor/rig/RigSettings.h"
#include "processor/rig/TriodeStage.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace dunmere
{
// The drive pedal and the amp (preamp triodes, bright cap, tone stack,
// presence, power stage with sag, master), mono, run oversampled: every
// nonlinear stage sees the amp's rate, and the tone stack sits between them.
class Amp
{
public:
    void prepare (double sampleRate, int largestRun);
    void reset();
    void setSettings (const RigSettings& settings);

    // In place, length up to the largest run.
    void process (float* samples, int length);

    // Delay of the oversampling filters, in host samples.
    float latencySamples() const;

private:
    struct Voicing;
    static const Voicing& voicingFor (AmpVoicing voicing);
    static const TriodePlateCurve& curveFor (AmpVoicing voicing, int stage);
    void rebuildVoicing();

    double hostRate = 48000.0;
    double rate = 384000.0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;

    AmpVoicing voicing = AmpVoicing::americanClean;
    bool driveOn = false;
    bool bright = false;
    DrivePedal pedal;
    TriodeStage stages[3];
    OnePole brightFilter;
    ToneStack toneStack;
    PowerStage power;
    OnePole phaseInverterCoupling; // the last preamp plate's DC stays out of the power stage
    OutputTransformer transformer;
    std::vector<float> scratch; // an oversampled run, sized in prepare

    float gainShare = 0.0f;   // share of the gain pot, ramped over a run
    float masterShare = 0.0f; // share of the master pot, ramped over a run
    float targetGainShare = 0.0f;
    float targetMasterShare = 0.0f;
    float toneKnobs[3] { -1.0f, -1.0f, -1.0f };
    float brightGainShare = -1.0f;
};
} // namespace dunmere
