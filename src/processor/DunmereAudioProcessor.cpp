#include "DunmereAudioProcessor.h"
#include "HostOutput.h"
#include "ParameterIds.h"

#include "ProductIdentity.h"
#include "editor/DunmereAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
// The longest a source sounds: a string voice ends by itself 45 s after its
// note started; recordings and pick scrapes end sooner.
constexpr double sourcesTailSeconds = 45.0;
constexpr int runSamples = 256; // the longest run the sources render into buffers on the stack
// While the pickup knobs glide, the strings take them in steps this long: a
// knob's step at the end of a 256-frame run is still several times what a
// sustained note moves from one frame to the next; at 8 frames it is lost in it.
constexpr int glidingRunSamples = 8;
constexpr int writeBackPollMs = 10;
constexpr float fullScale = 1.0f; // 0 dBFS
constexpr int userFileChoice = Cabinet::offChoice + 1;
const juce::Identifier userImpulseResponseProperty ("userImpulseResponse"); // a path, kept beside the parameters

// Raw parameter values, looked up once so the audio thread never searches by ID.
LiveParameters::Sources rawValuesOf (juce::AudioProcessorValueTreeState& tree)
{
    LiveParameters::Sources sources;
    for (const auto& row : parameterTable())
        sources.push_back (tree.getRawParameterValue (row.id));
    return sources;
}
} // namespace

DunmereAudioProcessor::DunmereAudioProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "DunmereState", createParameterLayout()),
    live (rawValuesOf (parameters))
{
    chain.add<DcBlocker>();
    outputTrim = &chain.add<OutputTrim>();
    // Last, so that its input is the instrument's output with the rig off:
    // playing live and re-amping a render of the direct input sound alike.
    rigStage = &chain.add<RigStage>();

    startTimer (writeBackPollMs);
}

DunmereAudioProcessor::~DunmereAudioProcessor() { stopTimer(); }

const juce::String DunmereAudioProcessor::getName() const { return dunmere::identity::productName; }
double DunmereAudioProcessor::getTailLengthSeconds() const { return sourcesTailSeconds + chain.tailSeconds(); }
bool DunmereAudioProcessor::acceptsMidi() const { return true; }
bool DunmereAudioProcessor::producesMidi() const { return false; }
bool DunmereAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* DunmereAudioProcessor::createEditor() { return new DunmereAudioProcessorEditor (*this); }
bool DunmereAudioProcessor::hasEditor() const { return true; }

bool DunmereAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

bool DunmereAudioProcessor::isKeyswitch (int note) { return PerformanceController::isKeyswitch (note); }

bool DunmereAudioProcessor::isStrumOn() const { return live.now().strumOn; }

void DunmereAudioProcessor::setSampleLibrarySearchFolder (const juce::File& executableFolder) { sampleVoiceBank.setExecutableFolder (executableFolder); }

void DunmereAudioProcessor::refreshSampleLibrary() { sampleVoiceBank.refreshLibrary(); }

void DunmereAudioProcessor::endPlacements (uint64_t time)
{
    stringBank.placements.setTime (time);
    stringBank.placements.endAll();
}

void DunmereAudioProcessor::prepareToPlay (double sampleRate, int)
{
    stringBank.prepare (sampleRate);
    pickScrapePlayer.prepare (sampleRate);
    sampleVoiceBank.prepare (sampleRate);
    chooseCabinet (live.now().cabinet); // built now, before the first block needs it
    chain.prepare (sampleRate, runSamples);
    setLatencySamples (live.now().rigOn ? rigStage->latencySamples() : 0);
    controller.prepare (sampleRate);
    pickupGlide.reset();
    samplesRendered = 0;
    fingering.clear();
}

void DunmereAudioProcessor::releaseResources()
{
    stringBank.reset();
    controller.release();
    pickScrapePlayer.reset();
    sampleVoiceBank.stopAll();
    chain.reset();
    pickupGlide.reset();
}

// Hands every event stamped at or before sampleIndex to the controller, one
// group per sample position.
void DunmereAudioProcessor::handleEventsUpTo (juce::MidiBufferIterator& next, const juce::MidiBufferIterator& end, int sampleIndex)
{
    while (next != end && (*next).samplePosition <= sampleIndex)
    {
        const auto groupPosition = (*next).samplePosition;
        stringBank.placements.setTime (samplesRendered + (uint64_t)std::max (0, groupPosition));

        const auto first = next;
        while (next != end && (*next).samplePosition == groupPosition)
        {
            // A program change may ask the message thread for a factory preset.
            if ((*next).numBytes <= EventGroup::longestChannelMessageBytes && live.block().programChangeSelectsPreset)
                if (const auto message = (*next).getMessage(); message.isProgramChange())
                    requestedProgram.store (message.getProgramChangeNumber());
            ++next;
        }

        controller.handleEventGroup (EventGroup (first, next));
    }
}

void DunmereAudioProcessor::noteOvers (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude (c, 0, buffer.getNumSamples()) > fullScale)
        {
            blocksOverFullScale.fetch_add (1, std::memory_order_relaxed);
            return;
        }
}

bool DunmereAudioProcessor::sourcesSilent() const { return stringBank.isSilent() && !sampleVoiceBank.isPlaying() && !pickScrapePlayer.isPlaying(); }

// The strings, the recordings and the pick scrapes, for one run from one
// event position to the next.
void DunmereAudioProcessor::renderSources (StageRun& run, const PickupControls& pickupControls)
{
    stringBank.renderRun (live.block().pickup, pickupControls, run.mono, run.length);

    // Recordings and pick scrapes start only at events: silent at a run's
    // start, they add nothing to it. While either plays, the recordings' sum
    // joins the strings even when it is a silent positive zero, as it always
    // has: it turns the strings' negative zeros positive.
    run.stereoSounding = pickScrapePlayer.isPlaying();
    if (!run.stereoSounding && !sampleVoiceBank.isPlaying())
        return;

    for (int k = 0; k < run.length; ++k)
        run.mono[k] = sampleVoiceBank.renderNextSample() + run.mono[k];

    if (run.stereoSounding)
        for (int k = 0; k < run.length; ++k)
        {
            float frame[2];
            pickScrapePlayer.renderNextFrame (frame);
            run.left[k] = frame[0];
            run.right[k] = frame[1];
        }
}

// What the host's play head says about this block, asked once.
juce::Optional<juce::AudioPlayHead::PositionInfo> DunmereAudioProcessor::hostPosition() const
{
    auto* head = getPlayHead();
    return head != nullptr ? head->getPosition() : juce::nullopt;
}

// The song's position while the host's transport runs; its tempo either way.
SongPosition DunmereAudioProcessor::songPositionOf (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    SongPosition song;
    if (!position)
        return song;
    if (const auto bpm = position->getBpm())
        song.beatsPerMinute = *bpm;
    if (const auto quarterNotes = position->getPpqPosition(); quarterNotes && position->getIsPlaying())
    {
        song.transportRunning = true;
        song.quarterNotes = *quarterNotes;
    }
    return song;
}

void DunmereAudioProcessor::chooseCabinet (int choice)
{
    chosenCabinet = choice;
    cabinetFallbackNote = {};
    if (choice == Cabinet::offChoice)
        rigStage->cabinet().chooseOff();
    else if (choice < Cabinet::builtInCount)
        rigStage->cabinet().chooseBuiltIn (choice);
    else if (const auto path = userImpulseResponsePath(); path.isEmpty())
    {
        cabinetFallbackNote = juce::String ("No impulse response file is chosen; playing ") + Cabinet::builtInName (0) + " instead.";
        rigStage->cabinet().chooseBuiltIn (0);
    }
    else if (const auto read =
                 juce::File::isAbsolutePath (path) ? rigStage->cabinet().chooseUserFile (juce::File (path)) : juce::Result::fail (path + ": not a full path");
             read.failed())
    {
        cabinetFallbackNote = read.getErrorMessage() + "; playing " + Cabinet::builtInName (0) + " instead.";
        rigStage->cabinet().chooseBuiltIn (0);
    }
}

juce::Result DunmereAudioProcessor::chooseUserImpulseResponse (const juce::File& file)
{
    if (const auto read = rigStage->cabinet().chooseUserFile (file); read.failed())
        return read;
    parameters.state.setProperty (userImpulseResponseProperty, file.getFullPathName(), nullptr);
    chosenCabinet = userFileChoice;
    cabinetFallbackNote = {};
    if (auto* cabinet = parameters.getParameter (ParameterIds::cabinet))
    {
        cabinet->beginChangeGesture();
        cabinet->setValueNotifyingHost (cabinet->convertTo0to1 ((float)userFileChoice));
        cabinet->endChangeGesture();
    }
    return juce::Result::ok();
}

juce::String DunmereAudioProcessor::userImpulseResponsePath() const { return parameters.state.getProperty (userImpulseResponseProperty).toString(); }

void DunmereAudioProcessor::followRigChoices()
{
    rigStage->cabinet().collectPassedOn();
    const auto now = live.now();
    if (now.cabinet != chosenCabinet)
        chooseCabinet (now.cabinet);
    if (const auto latency = now.rigOn ? rigStage->latencySamples() : 0; latency != getLatencySamples())
        setLatencySamples (latency);
}

// The block's rig settings, with the host's tempo for the synced delay when
// the host gives one.
RigSettings DunmereAudioProcessor::rigSettingsOf (const ParameterSnapshot& playing, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    auto settings = playing.rig;
    if (position)
        if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm) && *bpm > 0.0)
            settings.tempoBpm = *bpm;
    return settings;
}

void DunmereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    if (!buffer.hasBeenCleared())
        buffer.clear();

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    const auto& playing = live.readBlock();
    outputTrim->setTrim (playing.outputTrimDb, numSamples);
    pickupGlide.beginBlock (playing.pickupControls, numSamples);
    const auto position = hostPosition();
    rigStage->setBlock (playing.rigOn, rigSettingsOf (playing, position));
    controller.beginBlock();
    controller.followSong (songPositionOf (position), numSamples);

    auto next = midi.cbegin();
    const auto end = midi.cend();

    float mono[runSamples];
    float left[runSamples];
    float right[runSamples];

    // Runs go from one event position to the next; the events of a position
    // are handled before its sample is computed.
    for (int i = 0; i < numSamples;)
    {
        handleEventsUpTo (next, end, i);
        if (controller.nextPatternStepSample() <= i)
        {
            stringBank.placements.setTime (samplesRendered + (uint64_t)i);
            controller.playPatternStepsAt (i);
        }

        pickupGlide.retarget (live.block().pickupControls, i);
        const auto nextEvent = next != end ? (*next).samplePosition : numSamples;
        const auto longestRun = pickupGlide.gliding() ? glidingRunSamples : runSamples;
        const auto length = std::min ({ nextEvent, controller.nextPatternStepSample(), numSamples, i + longestRun }) - i;

        // Nothing sounds, nothing rings and nothing can start before the next
        // event: the run's output is exact zeros, which the cleared buffer
        // already holds.
        if (sourcesSilent() && chain.atRest())
        {
            i += length;
            continue;
        }

        outputTrim->setExpression (controller.expressionGain());
        StageRun run { .mono = mono, .left = left, .right = right, .length = length, .stereoSounding = false };
        renderSources (run, pickupGlide.at (i + length));
        chain.process (run);
        HostOutput::write (buffer, i, run);
        i += length;
    }

    samplesRendered += (uint64_t)numSamples;
    fingering.publish (stringBank);
    noteOvers (buffer);
}
} // namespace dunmere
