#pragma once

#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <memory>

namespace dunmere
{
// What tests change behind the processor's back.
struct ProcessorTestAccess
{
    static StringBank& strings (DunmereAudioProcessor& p) { return p.stringBank; }
    // Stages added here come after the processor's own; prepare again after adding.
    static StageChain& chain (DunmereAudioProcessor& p) { return p.chain; }
    // What the message thread's timer does with a program change the audio thread passed on.
    static void loadRequestedProgram (DunmereAudioProcessor& p) { p.loadRequestedProgram(); }
};

// Counts what a processor tells its host about parameter changes.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int changes = 0, begins = 0, ends = 0;
};

// Puts a raw value into a parameter's store as it is, past the framework's
// range and snapping: what the audio thread must cope with whatever it holds.
inline void storeRaw (DunmereAudioProcessor& processor, const char* id, float rawValue) { processor.parameters.getRawParameterValue (id)->store (rawValue); }

// A prepared processor with helpers to feed it blocks and set parameters the
// way a host or the editor would.
struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, int channels = 2) :
        processor (std::make_unique<DunmereAudioProcessor>())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (channels, blockSize);
    }

    juce::AudioBuffer<float>& render (juce::MidiBuffer midi, int numSamples)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float>& render (int numSamples) { return render (juce::MidiBuffer {}, numSamples); }

    void setRaw (const char* id, float rawValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    float raw (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    // Writes the waiting keyswitch choices into their parameters, as the
    // message thread does; the number of parameters written.
    int writeBackKeyswitchChoices()
    {
        GestureCounter counter;
        processor->addListener (&counter);
        processor->writeBackKeyswitchChoices();
        processor->removeListener (&counter);
        return counter.begins;
    }

    std::unique_ptr<DunmereAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
};

inline juce::MidiBuffer midiAt (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    return midi;
}
} // namespace dunmere
