#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

#include "LiveParameters.h"
#include "PerformanceController.h"
#include "PublishedFingering.h"
#include "UndoHistory.h"
#include "engine/Engine.h"
#include "engine/modes/PickupControlsGlide.h"
#include "processor/rig/RigStage.h"
#include "samples/Samples.h"

namespace dunmere
{
// The instrument's audio processor: the framework-facing side. It owns the
// parameters, the saved state, every sound source, the performance controller
// and the chain of stages after the sources, and runs the block loop: events,
// then the sound sources, then the chain, then the host's buffer.
//
// The audio thread reads the parameters through the live parameters only, once
// per block. Keyswitch choices reach their parameters through a message-thread
// timer that polls the waiting choices: posting a message from the audio
// thread would take the message queue's lock and could allocate.
class DunmereAudioProcessor : public juce::AudioProcessor, private juce::Timer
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

    // Writes the choices keyswitches made into their parameters (message thread).
    void writeBackKeyswitchChoices();
    // Message thread: gives the rig the cabinet its parameter chooses, and
    // the host the rig's latency while the rig is on.
    void followRigChoices();
    // Message thread: the cabinet's own impulse response, read through the one
    // checked path. A file that cannot be used is refused and nothing
    // changes; one that can becomes the "User file" cabinet, kept in the
    // saved state by its path.
    juce::Result chooseUserImpulseResponse (const juce::File& file);
    juce::String userImpulseResponsePath() const;
    // Why the cabinet plays something else than its choice, or empty.
    juce::String cabinetNote() const { return cabinetFallbackNote; }

    // The editor's articulation grid: it wins over a keyswitch's choice still
    // waiting to be written.
    void selectArticulation (int index);
    float pitchBendRangeSemitones() const;

    static bool isKeyswitch (int note);

    bool isStrumOn() const;

    // Message thread: loads a preset's state (Preset.h). Every parameter it
    // does not set goes back to its default; the preset-agnostic ones stay.
    // Each parameter changes as one gesture, as the editor changes it.
    void applyPreset (const juce::ValueTree& presetState, const juce::String& presetName = {});

    // The parameter table's rows as the framework's parameters.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // A choice parameter's names, in index order, as the editor's boxes list them.
    static juce::StringArray choiceNames (const char* parameterId);
    static juce::StringArray pitchBendRangeChoices();

    // Not on the audio thread: where the sample library is looked for (the
    // running program's folder by default), and looking at it again now
    // instead of at the library watch's next look.
    void setSampleLibrarySearchFolder (const juce::File& executableFolder);
    void refreshSampleLibrary();

    // Read-only views for the editor and the tools. The live parameters give
    // the values as the audio thread plays them, keyswitch choices included.
    const LiveParameters& liveParameters() const { return live; }
    const StringBank& strings() const { return stringBank; }
    const SampleVoiceBank& sampleVoices() const { return sampleVoiceBank; }
    const PickScrapePlayer& pickScrapes() const { return pickScrapePlayer; }
    const PerformanceController& performance() const { return controller; }
    // The MIDI controllers mapped to parameters (saved in the state, kept by preset loads).
    MidiMap& midiMap() { return controller.midiMap(); }
    const NotePlacementLog& placements() const { return stringBank.placements; }
    // How many blocks so far had a sample over 0 dBFS on any channel: a
    // change tells the editor's clip light to go on (any thread).
    uint32_t blocksOverFullScaleSoFar() const { return blocksOverFullScale.load (std::memory_order_relaxed); }

    // Ends every note in the placement record at the given time in samples
    // since preparation (a render's end).
    void endPlacements (uint64_t time);
    // A whole performance's fingering, planned before it is played (a render's).
    void setPlannedFingering (const PlannedNote* notes, size_t count) { stringBank.setPlannedFingering (notes, count); }

    juce::MidiKeyboardState keyboardState;
    // The player's edits: a step per gesture and per preset load.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    // Undo and redo as the editor asks for them (message thread).
    UndoHistory& undoSteps() { return undoHistory; }
    // Where the fingers are, published once per block for the editor.
    PublishedFingering fingering;

private:
    friend struct ProcessorTestAccess;

    void writeChoiceParameter (const juce::String& parameterID, int index);
    void timerCallback() override;
    // Message thread: the factory preset a MIDI program change asked for, if any.
    void loadRequestedProgram();
    void handleEventsUpTo (juce::MidiBufferIterator& next, const juce::MidiBufferIterator& end, int sampleIndex);
    bool sourcesSilent() const;
    void renderSources (StageRun& run, const PickupControls& pickupControls);
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition() const;
    static SongPosition songPositionOf (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);
    void noteOvers (const juce::AudioBuffer<float>& buffer);
    void chooseCabinet (int choice);
    static RigSettings rigSettingsOf (const ParameterSnapshot& playing, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    StringBank stringBank;
    PickScrapePlayer pickScrapePlayer;
    SampleVoiceBank sampleVoiceBank;
    LiveParameters live;
    UndoHistory undoHistory { *this, undoManager };
    PerformanceController controller { stringBank, sampleVoiceBank, pickScrapePlayer, live };
    // After the sources, in signal order; built once by the constructor.
    StageChain chain;
    OutputTrim* outputTrim = nullptr;
    PickupControlsGlide pickupGlide;
    // Blocks whose output went over 0 dBFS, counted since construction.
    std::atomic<uint32_t> blocksOverFullScale { 0 };
    RigStage* rigStage = nullptr;
    std::atomic<int> chosenCabinet { -1 }; // the cabinet choice the rig was last given; -1 asks for it again
    juce::String cabinetFallbackNote;      // message thread
    // Samples rendered since prepareToPlay: the clock of the bank's placement record.
    uint64_t samplesRendered = 0;
    // The factory preset last chosen as a program.
    int currentProgram = 0;
    // The program a MIDI program change asked for, or noProgram: set on the
    // audio thread, loaded by the message thread's timer.
    static constexpr int noProgram = -1;
    std::atomic<int> requestedProgram { noProgram };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmereAudioProcessor)
};
} // namespace dunmere
