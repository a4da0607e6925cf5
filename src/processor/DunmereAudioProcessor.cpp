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
constexpr int reservedEventsPerSample = 32;
// The longest a source sounds: a string voice ends by itself 45 s after its
// note started; recordings and pick scrapes end sooner.
constexpr double sourcesTailSeconds = 45.0;
constexpr int maxChannelMessageBytes = 3;
constexpr int runSamples = 256; // the longest run the sources render into buffers on the stack
constexpr int writeBackPollMs = 10;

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
    parameters (*this, &undoManager, "DunmereState", createParameterLayout()),
    live (rawValuesOf (parameters))
{
    pendingEvents.ensureStorageAllocated (reservedEventsPerSample);

    chain.add<DcBlocker>();
    outputTrim = &chain.add<OutputTrim>();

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
    chain.prepare (sampleRate, runSamples);
    controller.prepare (sampleRate);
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
            {
                const auto message = (*next).getMessage();
                if (message.isProgramChange() && live.block().programChangeSelectsPreset)
                    requestedProgram.store (message.getProgramChangeNumber());
                pendingEvents.add (message);
            }
            ++next;
        }

        controller.handleEventGroup (pendingEvents);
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

// The song's position while the host's transport runs; its tempo either way.
SongPosition DunmereAudioProcessor::songPosition() const
{
    SongPosition song;
    auto* head = getPlayHead();
    if (head == nullptr)
        return song;
    const auto position = head->getPosition();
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

void DunmereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    if (!buffer.hasBeenCleared())
        buffer.clear();

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    const auto& playing = live.readBlock();
    outputTrim->setTrim (playing.outputTrimDb);
    const auto pickupControls = playing.pickupControls;
    controller.beginBlock();
    controller.followSong (songPosition(), numSamples);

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

        const auto nextEvent = next != end ? (*next).samplePosition : numSamples;
        const auto length = std::min ({ nextEvent, controller.nextPatternStepSample(), numSamples, i + runSamples }) - i;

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
        renderSources (run, pickupControls);
        chain.process (run);
        HostOutput::write (buffer, i, run);
        i += length;
    }

    samplesRendered += (uint64_t)numSamples;
    fingering.publish (stringBank);
}
} // namespace dunmere
