#pragma once

#include "SampleLibrary.h"
#include "SampleVoice.h"

#include <array>
#include <memory>

// Plays recordings from the sample library in place of the string model for
// notes played in the instrument's reference setting. A started recording
// plays to its end at its recorded level; nothing but stopAll or a seventh
// voice cuts it short.
class SampleVoiceBank
{
public:
    static constexpr int slotCount = 6;
    static constexpr int noteCount = 128;

    void prepare (double hostSampleRate);
    void stopAll();

    // True when a note may come from the library: auto sustain on, the bridge
    // pickup alone, the wheel centred, all four pickup controls fully open and
    // an articulation that has recordings.
    bool shouldUseSamples (
        bool autoSustain, int pickup, float bendSemitones, float bridgeVolume, float bridgeTone, float neckVolume, float neckTone, int articulation) const;

    // Looks up, maps and starts a recording for the note; true when a voice now
    // plays it. This is the one call on the audio thread that touches files
    // and allocates.
    bool startNote (int note, float velocity, int articulation);

    float renderNextSample();

    // The program folder the library is searched from; tests point it elsewhere.
    void setExecutableFolder (const juce::File& folder);

    const SampleVoice* voiceInSlot (int slot) const;

private:
    int nextRoundRobin (int note);
    int targetSlot() const;

    std::array<std::unique_ptr<SampleVoice>, slotCount> voices;
    std::array<int, noteCount> roundRobinCounters {};
    double hostSampleRate = 44100.0;
    juce::File executableFolder = currentExecutableFolder();
};
