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
};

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
