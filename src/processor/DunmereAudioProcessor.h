#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

#include "LiveChoices.h"
#include "PerformanceController.h"
#include "PlayingParameters.h"
#include "PublishedFingering.h"
#include "engine/Engine.h"
#include "samples/Samples.h"

namespace dunmere
{
// The instrument's audio processor: the framework-facing side. It owns the
// parameters, the saved state, every sound source, the performance controller
// and the chain of stages after the sources, and runs the block loop: events,
// then the sound sources, then the chain, then the host's buffer.
//
// Keyswitch choices reach their parameters through a message-thread timer that
// polls the live choices' write-back requests: posting a message from the
// audio thread would take the message queue's lock and could allocate.
class DunmereAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener, private juce::Timer
{
public:
    DunmereAudioProcessor();
    ~DunmereAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Writes the choices keyswitches made into their parameters (message thread).
    void writeBackKeyswitchChoices();

    // The editor's articulation grid: live value and parameter in one go.
    void selectArticulation (int index);
    float pitchBendRangeSemitones() const;

    static bool isKeyswitch (int note);

    bool isStrumOn() const;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // The "pitch_bend_range" choices, also listed by the editor's box.
    static juce::StringArray pitchBendRangeChoices();

    // Not on the audio thread: where the sample library is looked for (the
    // running program's folder by default), and looking at it again now
    // instead of at the library watch's next look.
    void setSampleLibrarySearchFolder (const juce::File& executableFolder);
    void refreshSampleLibrary();

    // Read-only views for the editor and the tools.
    const LiveChoices& liveChoices() const { return live; }
    const StringBank& strings() const { return stringBank; }
    const SampleVoiceBank& sampleVoices() const { return sampleVoiceBank; }
    const PickScrapePlayer& pickScrapes() const { return pickScrapePlayer; }
    const PerformanceController& performance() const { return controller; }
    const PlayingParameters& playingParameters() const { return parameterValues; }
    const NotePlacementLog& placements() const { return stringBank.placements; }

    // Ends every note in the placement record at the given time in samples
    // since preparation (a render's end).
    void endPlacements (uint64_t time);

    // The live choices as a host or a test sets them directly.
    LiveChoices& liveChoices() { return live; }

    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState parameters;
    // Where the fingers are, published once per block for the editor.
    PublishedFingering fingering;

private:
    friend struct ProcessorTestAccess;

    void writeChoiceParameter (const juce::String& parameterID, int index);
    void timerCallback() override;
    void handleEventsUpTo (juce::MidiBufferIterator& next, const juce::MidiBufferIterator& end, int sampleIndex);
    bool sourcesSilent() const;
    void renderSources (StageRun& run, const PickupControls& pickupControls);

    StringBank stringBank;
    PickScrapePlayer pickScrapePlayer;
    SampleVoiceBank sampleVoiceBank;
    LiveChoices live;
    PlayingParameters parameterValues;
    PerformanceController controller { stringBank, sampleVoiceBank, pickScrapePlayer, live, parameterValues };
    // After the sources, in signal order; built once by the constructor.
    StageChain chain;
    OutputTrim* outputTrim = nullptr;
    juce::Array<juce::MidiMessage> pendingEvents;
    // Samples rendered since prepareToPlay: the clock of the bank's placement record.
    uint64_t samplesRendered = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmereAudioProcessor)
};
} // namespace dunmere
