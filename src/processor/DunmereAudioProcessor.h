#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

#include "ExpressionChannels.h"
#include "PublishedFingering.h"
#include "engine/Engine.h"
#include "samples/Samples.h"

// The instrument's audio processor: owns the parameters, the saved state and
// every sound source, runs the block loop one sample at a time and turns MIDI
// into playing.
//
// Keyswitch choices reach their parameters through a message-thread timer that
// polls pendingWriteBack: posting a message from the audio thread would take
// the message queue's lock and could allocate.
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

    // Writes waiting keyswitch choices into their parameters (message thread).
    void handleAsyncUpdate();

    // The editor's articulation grid: live value and parameter in one go.
    void selectArticulation (int index);
    float pitchBendRangeSemitones() const;

    static bool isKeyswitch (int note);

    bool isStrumOn() const;
    static bool isStrumShapeNote (int note);

    // Live values, clamped the way every reader must clamp them.
    int livePickup() const;
    int liveArticulation() const;
    MidiInputMode::Index liveMidiMode() const;
    Tuning::Index liveTuning() const;
    int liveCapo() const;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // The "pitch_bend_range" choices, also listed by the editor's box.
    static juce::StringArray pitchBendRangeChoices();

    StringBank stringBank;
    StrumPlayer strumPlayer;
    PickScrapePlayer pickScrapePlayer;
    SampleVoiceBank sampleVoiceBank;
    juce::Array<juce::MidiMessage> pendingEvents;
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState parameters;
    ExpressionChannels expression;
    PublishedFingering fingering;

    std::atomic<int> currentPickup { 0 };
    std::atomic<int> currentArticulation { 0 };
    std::atomic<bool> autoSustain { false };
    // The chord the strum shape names, packed, for the status bar.
    std::atomic<int> currentChord { Chord::packedNoChord };
    // Bits of live choices waiting for the message thread to write them back.
    std::atomic<int> pendingWriteBack { 0 };

    float dcLastInput = 0.0f;
    float dcLastOutput = 0.0f;
    bool autoSustainSeen = false;
    float pitchWheel = 0.0f;
    float appliedBend = 0.0f;
    // Samples rendered since prepareToPlay: the clock of the bank's placement record.
    uint64_t samplesRendered = 0;

    static constexpr int writeBackPickupBit = 1;
    static constexpr int writeBackArticulationBit = 2;

private:
    void writeChoiceParameter (const juce::String& parameterID, int index);

    // Performance controller: what the MIDI events of one sample position do.
    void handleEventGroup (const juce::Array<juce::MidiMessage>& events);
    void handleEvent (const juce::MidiMessage& event);
    void playNote (int note, float velocity, int articulation);
    void playNoteFrom (int channel, int note, float velocity, int articulation);
    void applyStringSetup();
    void requestWriteBack (int bit);
    // Strum mode: held notes make the chord shape and the strum keys play it.
    void handleStrumEventGroup (const juce::Array<juce::MidiMessage>& events);
    StrumSettings readStrumSettings() const;
    void followStrumSwitch();
    void timerCallback() override;

    PickupControls readPickupControls() const;
    void handleEventsUpTo (juce::MidiBufferIterator& next, const juce::MidiBufferIterator& end, int sampleIndex);

    // Raw parameter values, looked up once so the audio thread never searches by ID.
    std::atomic<float>* outputTrimDb = nullptr;
    std::atomic<float>* bridgeVolume = nullptr;
    std::atomic<float>* bridgeTone = nullptr;
    std::atomic<float>* neckVolume = nullptr;
    std::atomic<float>* neckTone = nullptr;
    std::atomic<float>* bendRangeIndex = nullptr;
    std::atomic<float>* midiModeIndex = nullptr;
    std::atomic<float>* tuningIndex = nullptr;
    std::atomic<float>* capoFret = nullptr;
    Tuning::Index appliedTuning = Tuning::standard;
    int appliedCapo = 0;
    std::atomic<float>* strumSwitch = nullptr;
    std::atomic<float>* strumMilliseconds = nullptr;
    std::atomic<float>* voicingIndex = nullptr;

    bool strumWasOn = false;
    StrumSettings strumSettings; // read once per block

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmereAudioProcessor)
};
