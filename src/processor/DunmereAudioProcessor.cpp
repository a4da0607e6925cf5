#include "DunmereAudioProcessor.h"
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
constexpr double tailSeconds = 45.0; // a string voice ends by itself 45 s after its note started
constexpr int maxChannelMessageBytes = 3;
constexpr int stringRunSamples = 256; // the longest run the strings render into one buffer on the stack
static_assert (stringRunSamples <= OutputStage::maxRunSamples, "the output stage takes a whole run");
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
    parameters (*this, nullptr, "DunmereState", createParameterLayout()),
    live (rawValuesOf (parameters))
{
    pendingEvents.ensureStorageAllocated (reservedEventsPerSample);
    startTimer (writeBackPollMs);
}

DunmereAudioProcessor::~DunmereAudioProcessor() { stopTimer(); }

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
    outputStage.reset();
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

        controller.handleEventGroup (pendingEvents);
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
    outputStage.setTrim (playing.outputTrimDb);
    const auto pickupControls = playing.pickupControls;
    controller.beginBlock();
    controller.followSong (songPosition(), numSamples);

    auto next = midi.cbegin();
    const auto end = midi.cend();

    // The strings render in runs from one event position to the next; the
    // events of a position are handled before its sample is computed.
    for (int i = 0; i < numSamples;)
    {
        handleEventsUpTo (next, end, i);
        if (controller.nextPatternStepSample() <= i)
        {
            stringBank.placements.setTime (samplesRendered + (uint64_t)i);
            controller.playPatternStepsAt (i);
        }

        const auto nextEvent = next != end ? (*next).samplePosition : numSamples;
        const auto length = std::min ({ nextEvent, controller.nextPatternStepSample(), numSamples, i + stringRunSamples }) - i;

        // Nothing sounds and nothing can start before the next event: the
        // run's output is exact zeros, which the cleared buffer already holds.
        if (stringBank.isSilent() && outputStage.atRest() && !sampleVoiceBank.isPlaying() && !pickScrapePlayer.isPlaying())
        {
            i += length;
            continue;
        }

        float stringRun[stringRunSamples];
        stringBank.renderRun (playing.pickup, pickupControls, stringRun, length);

        // Recorded notes and pick scrapes start only at events: silent at a
        // run's start, they add nothing to it.
        if (!sampleVoiceBank.isPlaying() && !pickScrapePlayer.isPlaying())
        {
            outputStage.writeStringsAlone (buffer, i, stringRun, length);
            i += length;
            continue;
        }

        for (int k = 0; k < length; ++k, ++i)
        {
            const auto x = sampleVoiceBank.renderNextSample() + stringRun[k];

            float scrape[2] {};
            pickScrapePlayer.renderNextFrame (scrape);

            outputStage.write (buffer, i, x, scrape);
        }
    }

    samplesRendered += (uint64_t)numSamples;
    fingering.publish (stringBank);
}
} // namespace dunmere
