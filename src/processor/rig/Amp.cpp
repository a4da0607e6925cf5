#include "processor/rig/Amp.h"

#include "engine/rig/AmpRates.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

// The run is built once more for x86-64-v3 (AVX2 with FMA), chosen as the
// program loads where the processor has it: the amp's recurrences are chains
// of multiplies and adds, which fused take one step where they took two.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define DUNMERE_AMP_RUN __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
#define DUNMERE_AMP_RUN
#endif

namespace dunmere
{
namespace
{
constexpr float inputVoltsPerFullScale = 1.0f; // a hard-picked humbucker peaks near a volt
constexpr double gainPotOhms = 1e6;
constexpr double brightFarads = 120e-12;
constexpr double phaseInverterCouplingHz = 16.0; // 0.01 uF into 1 Mohm
constexpr int stagesPerVoicing = 3;

bool differs (float a, float b) { return a < b || a > b; }
} // namespace

struct Amp::Voicing
{
    ToneStackComponents stack;
    int gainStages;            // triodes in a row, 2 or 3
    bool stackAfterFirstStage; // the clean amps' stack sits before the gain pot
    std::array<TriodeCircuit, stagesPerVoicing> triodes;
    float thirdStageFeed; // divider into a third stage
    PowerStageVoicing power;
    float powerDrivePerPlateVolt; // the phase inverter's gain
    float outputShare;            // full scale per full power
};

const Amp::Voicing& Amp::voicingFor (AmpVoicing voicing)
{
    // Tweed: two stages, the stack after them, a tube rectifier that sags.
    // British: a third stage after a divider, a stiffer supply. American
    // clean: the stack straight after the first stage, a big clean power
    // stage on a solid-state rectifier.
    static const Voicing voicings[ampVoicingCount] {
        { tweedToneStack,
          2,
          false,
          { TriodeCircuit { 325.0, 100e3, 1.5 }, TriodeCircuit { 325.0, 100e3, 1.5 }, TriodeCircuit {} },
          1.0f,
          { 1.0f, 0.35f, 0.004, 0.12 },
          0.6f,
          1.0f },
        { britishToneStack,
          3,
          false,
          { TriodeCircuit { 300.0, 100e3, 1.2 }, TriodeCircuit { 300.0, 100e3, 1.6 }, TriodeCircuit { 300.0, 100e3, 1.8 } },
          0.25f,
          { 1.0f, 0.2f, 0.003, 0.08 },
          0.5f,
          1.0f },
        { americanCleanToneStack,
          2,
          true,
          { TriodeCircuit { 260.0, 100e3, 1.5 }, TriodeCircuit { 260.0, 100e3, 1.5 }, TriodeCircuit {} },
          1.0f,
          { 1.4f, 0.08f, 0.002, 0.05 },
          2.0f,
          2.0f },
    };
    return voicings[(int)voicing];
}

const TriodePlateCurve& Amp::curveFor (AmpVoicing voicing, int stage)
{
    // Solved once for the program's life, the first time an amp is prepared.
    static const auto curves = []
    {
        std::vector<TriodePlateCurve> all;
        all.reserve ((size_t)(ampVoicingCount * stagesPerVoicing));
        for (int v = 0; v < ampVoicingCount; ++v)
            for (const auto& circuit : voicingFor ((AmpVoicing)v).triodes)
                all.emplace_back (circuit);
        return all;
    }();
    return curves[(size_t)((int)voicing * stagesPerVoicing + stage)];
}

void Amp::prepare (double sampleRate, int largestRun)
{
    hostRate = sampleRate;
    rate = ampRate (sampleRate);
    // The framework's standard half-band filters rather than its steepest,
    // which cost a tenth of the whole rig: the output transformer clears the
    // band above the host's Nyquist frequency before the decimation anyway,
    // and the driven voicings' folded products measure the same with either.
    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
        1, (size_t)ampOversamplingStages (sampleRate), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    oversampling->initProcessing ((size_t)largestRun);
    scratch.assign ((size_t)largestRun << ampOversamplingStages (sampleRate), 0.0f);

    pedal.prepare (rate);
    toneStack.prepare (rate);
    transformer.prepare (rate);
    phaseInverterCoupling.setCorner (rate, phaseInverterCouplingHz);
    for (int v = 0; v < ampVoicingCount; ++v)
        curveFor ((AmpVoicing)v, 0);
    rebuildVoicing();
    reset();
}

void Amp::reset()
{
    if (oversampling != nullptr)
        oversampling->reset();
    pedal.reset();
    for (auto& stage : stages)
        stage.reset();
    brightFilter.reset();
    toneStack.reset();
    power.reset();
    transformer.reset();
    phaseInverterCoupling.reset();
    gainShare = targetGainShare;
    masterShare = targetMasterShare;
}

void Amp::rebuildVoicing()
{
    const auto& v = voicingFor (voicing);
    for (int i = 0; i < stagesPerVoicing; ++i)
        stages[i].prepare (rate, 1 << ampOversamplingStages (hostRate), v.triodes[(size_t)i], curveFor (voicing, i));
    power.prepare (rate, v.power);
    toneKnobs[0] = -1.0f; // the stack's parts changed
}

void Amp::setSettings (const RigSettings& settings)
{
    const auto chosen = (AmpVoicing)std::clamp ((int)settings.voicing, 0, ampVoicingCount - 1);
    if (chosen != voicing)
    {
        voicing = chosen;
        rebuildVoicing();
    }
    driveOn = settings.driveOn;
    bright = settings.bright;
    pedal.setKnobs (settings.drive, settings.driveTone, settings.driveLevel);
    power.setPresence (settings.presence);
    targetGainShare = (float)audioTaperPosition (settings.gain);
    targetMasterShare = (float)audioTaperPosition (settings.master);

    if (differs (settings.treble, toneKnobs[0]) || differs (settings.middle, toneKnobs[1]) || differs (settings.bass, toneKnobs[2]))
    {
        toneKnobs[0] = settings.treble;
        toneKnobs[1] = settings.middle;
        toneKnobs[2] = settings.bass;
        toneStack.setCircuit (voicingFor (voicing).stack, potsForKnobs (settings.treble, settings.middle, settings.bass));
    }

    // The bright cap bypasses the part of the gain pot above its wiper.
    if (differs (targetGainShare, brightGainShare))
    {
        brightGainShare = targetGainShare;
        const auto aboveWiper = std::max (1.0 - (double)brightGainShare, 1e-3) * gainPotOhms;
        brightFilter.setCorner (rate, 1.0 / (2.0 * std::numbers::pi * aboveWiper * brightFarads));
    }
}

DUNMERE_AMP_RUN void Amp::process (float* samples, int length)
{
    float* channels[] { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t)length);
    auto up = oversampling->processSamplesUp (block);
    auto* volts = up.getChannelPointer (0);
    const auto count = (int)up.getNumSamples();

    // Stage by stage over the whole oversampled run: each loop carries only
    // its own stage's state, which stays in registers, and the processor
    // overlaps the iterations of the loops that feed nothing back.
    const auto& v = voicingFor (voicing);
    for (int i = 0; i < count; ++i)
        volts[i] *= inputVoltsPerFullScale;
    if (driveOn)
        pedal.process (volts, scratch.data(), count);
    stages[0].process (volts, count);
    if (v.stackAfterFirstStage)
        toneStack.process (volts, count);

    // The gain pot, ramped across the run, with the bright cap around it.
    // Each sample's wiper comes from its index, so no sample waits for the last.
    const auto gainStep = (targetGainShare - gainShare) / (float)count;
    if (bright)
    {
        std::copy (volts, volts + count, scratch.data());
        brightFilter.highPass (scratch.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const auto gainPot = gainShare + gainStep * (float)(i + 1);
            volts[i] = gainPot * volts[i] + (1.0f - gainPot) * scratch[(size_t)i];
        }
    }
    else
        for (int i = 0; i < count; ++i)
            volts[i] *= gainShare + gainStep * (float)(i + 1);
    gainShare = targetGainShare;
    stages[1].process (volts, count);
    if (v.gainStages == 3)
    {
        for (int i = 0; i < count; ++i)
            volts[i] *= v.thirdStageFeed;
        stages[2].process (volts, count);
    }
    if (!v.stackAfterFirstStage)
        toneStack.process (volts, count);
    phaseInverterCoupling.highPass (volts, count);

    // The master pot, ramped across the run, into the power stage.
    const auto masterStep = (targetMasterShare - masterShare) / (float)count;
    for (int i = 0; i < count; ++i)
        volts[i] = volts[i] * (masterShare + masterStep * (float)(i + 1)) * v.powerDrivePerPlateVolt;
    masterShare = targetMasterShare;
    power.process (volts, count);

    transformer.process (volts, count);
    for (int i = 0; i < count; ++i)
        volts[i] *= v.outputShare;
    oversampling->processSamplesDown (block);
}

float Amp::latencySamples() const { return oversampling != nullptr ? oversampling->getLatencyInSamples() : 0.0f; }
} // namespace dunmere
