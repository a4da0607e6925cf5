#include "DunmereAudioProcessor.h"
#include "OutputStage.h"
#include "ParameterIds.h"

#include "ProductIdentity.h"
#include "editor/DunmereAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int reservedEventsPerSample = 32;
constexpr double tailSeconds = 45.0; // a string voice ends by itself 45 s after its note started
constexpr float bendChangeThreshold = 0.000001f;
constexpr int maxChannelMessageBytes = 3;
constexpr int stringRunSamples = 256; // the longest run the strings render into one buffer on the stack
constexpr int writeBackPollMs = 10;
constexpr float fullyOpenControl = 10.0f; // the pickup controls' default

const char* const listenedParameters[] { ParameterIds::pickup, ParameterIds::articulation, ParameterIds::autoSustain };

// A host can write a non-number into a parameter, and the framework stores it
// as it is; a pickup control holding one would turn every string into NaN and,
// through the DC blocker's memory, the output for good. It plays at its
// default, fully open, instead.
float playableControl (float rawValue) { return std::isnan (rawValue) ? fullyOpenControl : rawValue; }
} // namespace

DunmereAudioProcessor::DunmereAudioProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "DunmereState", createParameterLayout())
{
    pendingEvents.ensureStorageAllocated (reservedEventsPerSample);

    outputTrimDb = parameters.getRawParameterValue (ParameterIds::output);
    bridgeVolume = parameters.getRawParameterValue (ParameterIds::bridgeVolume);
    bridgeTone = parameters.getRawParameterValue (ParameterIds::bridgeTone);
    neckVolume = parameters.getRawParameterValue (ParameterIds::neckVolume);
    neckTone = parameters.getRawParameterValue (ParameterIds::neckTone);
    bendRangeIndex = parameters.getRawParameterValue (ParameterIds::pitchBendRange);
    midiModeIndex = parameters.getRawParameterValue (ParameterIds::midiMode);
    tuningIndex = parameters.getRawParameterValue (ParameterIds::tuning);
    capoFret = parameters.getRawParameterValue (ParameterIds::capo);
    strumSwitch = parameters.getRawParameterValue (ParameterIds::strum);
    strumMilliseconds = parameters.getRawParameterValue (ParameterIds::strumTime);
    voicingIndex = parameters.getRawParameterValue (ParameterIds::voicing);

    for (auto* id : listenedParameters)
        parameters.addParameterListener (id, this);

    for (auto* id : listenedParameters)
        parameterChanged (id, parameters.getRawParameterValue (id)->load());

    startTimer (writeBackPollMs);
}

DunmereAudioProcessor::~DunmereAudioProcessor()
{
    stopTimer();

    for (auto* id : listenedParameters)
        parameters.removeParameterListener (id, this);
}

const juce::String DunmereAudioProcessor::getName() const { return dunmere::identity::productName; }
double DunmereAudioProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool DunmereAudioProcessor::acceptsMidi() const { return true; }
bool DunmereAudioProcessor::producesMidi() const { return false; }
bool DunmereAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* DunmereAudioProcessor::createEditor() { return new DunmereAudioProcessorEditor (*this); }
bool DunmereAudioProcessor::hasEditor() const { return true; }
int DunmereAudioProcessor::getNumPrograms() { return 1; }
int DunmereAudioProcessor::getCurrentProgram() { return 0; }
void DunmereAudioProcessor::setCurrentProgram (int) {}
const juce::String DunmereAudioProcessor::getProgramName (int) { return {}; }
void DunmereAudioProcessor::changeProgramName (int, const juce::String&) {}

bool DunmereAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

int DunmereAudioProcessor::livePickup() const { return juce::jlimit (0, Pickup::count - 1, currentPickup.load()); }
int DunmereAudioProcessor::liveArticulation() const { return juce::jlimit (0, Articulation::count - 1, currentArticulation.load()); }

namespace
{
int rawIndex (const std::atomic<float>* value, int maxIndex)
{
    const auto v = value != nullptr ? value->load() : 0.0f;
    return std::isfinite (v) ? juce::jlimit (0, maxIndex, (int)std::lround (v)) : 0;
}
} // namespace

MidiInputMode::Index DunmereAudioProcessor::liveMidiMode() const { return (MidiInputMode::Index)rawIndex (midiModeIndex, MidiInputMode::count - 1); }

Tuning::Index DunmereAudioProcessor::liveTuning() const { return (Tuning::Index)rawIndex (tuningIndex, Tuning::count - 1); }

int DunmereAudioProcessor::liveCapo() const { return rawIndex (capoFret, highestCapoFret); }

// A new tuning or capo takes effect at the start of a block; ringing strings
// keep their notes and sound them on the new setup from the next refresh.
void DunmereAudioProcessor::applyStringSetup()
{
    const auto tuning = liveTuning();
    const auto capo = liveCapo();
    if (tuning == appliedTuning && capo == appliedCapo)
        return;

    appliedTuning = tuning;
    appliedCapo = capo;
    stringBank.setTuning (describe (tuning).openNotes, capo);
}

void DunmereAudioProcessor::prepareToPlay (double sampleRate, int)
{
    stringBank.prepare (sampleRate);
    strumPlayer.prepare (sampleRate);
    currentChord.exchange (Chord::packedNoChord);
    pickScrapePlayer.prepare (sampleRate);
    sampleVoiceBank.prepare (sampleRate);
    dcLastInput = 0.0f;
    dcLastOutput = 0.0f;
    autoSustainSeen = autoSustain.load();
    samplesRendered = 0;
    fingering.clear();
}

void DunmereAudioProcessor::releaseResources()
{
    stringBank.reset();
    strumPlayer.reset();
    currentChord.exchange (Chord::packedNoChord);
    pickScrapePlayer.reset();
    sampleVoiceBank.stopAll();
}

PickupControls DunmereAudioProcessor::readPickupControls() const
{
    return {
        playableControl (bridgeVolume->load()), playableControl (bridgeTone->load()), playableControl (neckVolume->load()), playableControl (neckTone->load())
    };
}

// Hands every event stamped at or before sampleIndex to the controller, one
// group per sample position.
void DunmereAudioProcessor::handleEventsUpTo (juce::MidiBufferIterator& next, const juce::MidiBufferIterator& end, int sampleIndex)
{
    while (next != end && (*next).samplePosition <= sampleIndex)
    {
        const auto groupPosition = (*next).samplePosition;
        pendingEvents.clearQuick();
        stringBank.placements.setTime (samplesRendered + (uint64_t)std::max (0, groupPosition));

        while (next != end && (*next).samplePosition == groupPosition)
        {
            // Longer messages (system exclusive) play no part, and copying one
            // would allocate on the audio thread.
            if ((*next).numBytes <= maxChannelMessageBytes)
                pendingEvents.add ((*next).getMessage());
            ++next;
        }

        handleEventGroup (pendingEvents);
    }
}

void DunmereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    if (!buffer.hasBeenCleared())
        buffer.clear();

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    const auto outputGain = OutputStage::gainForTrim (outputTrimDb->load());
    const auto pickupControls = readPickupControls();

    const auto autoSustainNow = autoSustain.load();
    if (autoSustainSeen && !autoSustainNow)
        stringBank.dampReleased();
    autoSustainSeen = autoSustainNow;

    if (const auto mode = liveMidiMode(); mode != expression.mode())
        expression.setMode (mode, stringBank);
    applyStringSetup();
    followStrumSwitch();
    strumSettings = readStrumSettings();

    const auto bend = pitchBendRangeSemitones() * pitchWheel;
    if (std::abs (bend - appliedBend) > bendChangeThreshold)
    {
        appliedBend = bend;
        stringBank.setPitchBend (bend);
    }

    auto next = midi.cbegin();
    const auto end = midi.cend();

    // The strings render in runs from one event position to the next; the
    // events of a position are handled before its sample is computed.
    for (int i = 0; i < numSamples;)
    {
        handleEventsUpTo (next, end, i);

        const auto nextEvent = next != end ? (*next).samplePosition : numSamples;
        const auto length = std::min ({ nextEvent, numSamples, i + stringRunSamples }) - i;
        float strings[stringRunSamples];
        stringBank.renderRun (livePickup(), pickupControls, strings, length);

        // Recorded notes and pick scrapes start only at events: silent at a
        // run's start, they add nothing to it.
        if (!sampleVoiceBank.isPlaying() && !pickScrapePlayer.isPlaying())
        {
            for (int k = 0; k < length; ++k, ++i)
                OutputStage::writeFrame (buffer, i, OutputStage::blockDc (strings[k], dcLastInput, dcLastOutput) * outputGain, 0.0f, 0.0f);
            continue;
        }

        for (int k = 0; k < length; ++k, ++i)
        {
            const auto x = sampleVoiceBank.renderNextSample() + strings[k];
            const auto y = OutputStage::blockDc (x, dcLastInput, dcLastOutput);

            float scrape[2] {};
            pickScrapePlayer.renderNextFrame (scrape);

            OutputStage::writeFrame (buffer, i, y * outputGain, scrape[0] * outputGain, scrape[1] * outputGain);
        }
    }

    samplesRendered += (uint64_t)numSamples;
    fingering.publish (stringBank);
}
