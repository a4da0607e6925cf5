// The instrument's two real threads at once: an audio thread running blocks
// full of keyswitches and notes while the message thread changes parameters,
// saves and restores state, writes back keyswitch choices and runs the editor
// with its on-screen keyboard. Built with ThreadSanitizer this shows races;
// in every build it shows that nothing breaks.
#include "editor/DunmereAudioProcessorEditor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int blockSize = 128;
constexpr int messageThreadRounds = 60;

juce::MidiBuffer blockMidi (int block)
{
    juce::MidiBuffer midi;
    const int keyswitches[] { 12, 13, 14, 24, 25, 26, 27, 28, 29, 31, 32, 30, 18, 19 };
    midi.addEvent (juce::MidiMessage::noteOn (1, keyswitches[block % 14], (juce::uint8)100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 30, (juce::uint8) (60 + block % 60)), 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (block + 20) % 30), 50);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 997) % 16384), 90);
    if (block % 97 == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 120);
    return midi;
}

void changeEveryParameter (DunmereAudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (random.nextFloat());
        parameter->endChangeGesture();
    }
}
} // namespace

TEST (Threads, AudioThreadAndMessageThreadRunTogetherWithoutHarm)
{
    ProcessorHarness h (48000.0, blockSize);
    auto& processor = *h.processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> outputFinite { true };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int block = 0; running.load(); ++block)
            {
                auto midi = blockMidi (block);
                processor.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (c, i)))
                            outputFinite = false;
                ++blocksDone;
            }
        });

    juce::Random random (7);
    juce::MemoryBlock state;
    for (int round = 0; round < messageThreadRounds; ++round)
    {
        changeEveryParameter (processor, random);
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int)state.getSize());
        processor.handleAsyncUpdate();

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (1100, 1000);
        for (int poll = 0; poll < 3; ++poll)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_TRUE (snapshot.isValid());

        processor.keyboardState.noteOn (1, 60 + round % 24, 0.8f);
        processor.keyboardState.noteOff (1, 60 + (round + 5) % 24, 0.0f);
        editor.reset();
    }

    running = false;
    audio.join();
    EXPECT_GT (blocksDone.load(), messageThreadRounds);
    EXPECT_TRUE (outputFinite.load());
}
