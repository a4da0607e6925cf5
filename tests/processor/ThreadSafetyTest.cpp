// The instrument's two real threads at once: an audio thread running blocks
// full of keyswitches and notes while the message thread changes parameters,
// saves and restores state, writes back keyswitch choices and runs the editor
// with its on-screen keyboard. Built with ThreadSanitizer this shows races;
// in every build it shows that nothing breaks. The sample library adds its
// watch and read-ahead threads.
#include "editor/DunmereAudioProcessorEditor.h"
#include "samples/WavFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dunmere
{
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
        processor.writeBackKeyswitchChoices();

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

// The sample library's own threads join in: the audio thread plays notes from
// a library in the reference setting while the message thread adds, replaces
// and removes recordings and makes the bank look at once, so indexes are
// built, published and retired under playing voices, and the read-ahead
// thread reads ahead in them.
TEST (Threads, NotesFromALibraryThatChangesWhilePlaying)
{
    wavfixtures::TemporaryFolder temporary;
    const auto executableFolder = temporary.child ("bin");
    const auto library = executableFolder.getChildFile ("SampleLibrary");
    const auto record = [&] (int note, int layer, std::int32_t level) {
        wavfixtures::writeFile (library.getChildFile (sampleFileName ("sustain", note, layer, 0)),
                                wavfixtures::mono24 (std::vector<std::int32_t> (6000, level)));
    };
    for (int note = 40; note < 70; ++note)
        record (note, 0, 1000000);

    ProcessorHarness h (48000.0, blockSize);
    auto& processor = *h.processor;
    processor.setSampleLibrarySearchFolder (executableFolder);
    h.setRaw ("auto_sustain", 1.0f);
    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 }, blocksWithRecordings { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int block = 0; running.load(); ++block)
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 30, (juce::uint8) (1 + block % 127)), block % blockSize);
                processor.processBlock (buffer, midi);
                if (processor.sampleVoices().voiceInSlot (0) != nullptr)
                    ++blocksWithRecordings;
                ++blocksDone;
            }
        });

    for (int round = 0; round < messageThreadRounds; ++round)
    {
        record (40 + round % 30, round % 4, 2000000 + round);
        if (round % 3 == 0)
            library.getChildFile (sampleFileName ("sustain", 40 + (round * 7) % 30, 0, 0)).deleteFile();
        processor.refreshSampleLibrary();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    running = false;
    audio.join();
    EXPECT_GT (blocksDone.load(), messageThreadRounds);
    EXPECT_GT (blocksWithRecordings.load(), 0);
}
} // namespace dunmere
