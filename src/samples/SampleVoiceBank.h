#pragma once

#include "SampleLibrary.h"
#include "SampleLibraryWatcher.h"
#include "SampleVoice.h"

#include <array>
#include <cstdint>

namespace dunmere
{
// Plays recordings from the sample library in place of the string model for
// notes played in the instrument's reference setting. A started recording
// plays to its end at its recorded level; nothing but stopAll or a seventh
// voice cuts it short.
//
// The library is looked up, mapped and read ahead off the audio thread (see
// SampleLibraryWatcher); starting a note only picks a recording from the
// newest finished index, so nothing here touches the file system, allocates
// or waits. A note played before the first index is ready, or whose file is
// missing or unplayable, is left to the strings.
class SampleVoiceBank
{
public:
    static constexpr int slotCount = SampleLibraryWatcher::voiceSlotCount;
    static constexpr int noteCount = 128;

    SampleVoiceBank();

    // Not on the audio thread: stores the host rate, stops all voices, brings
    // the library index up to date and keeps it so from then on.
    void prepare (double hostSampleRate);
    void stopAll();

    // True when a note may come from the library: auto sustain on, the bridge
    // pickup alone, the wheel centred, all four pickup controls fully open and
    // an articulation that has recordings.
    bool shouldUseSamples (
        bool autoSustain, int pickup, float bendSemitones, float bridgeVolume, float bridgeTone, float neckVolume, float neckTone, int articulation) const;

    // Starts the recording the library index holds for the note; true when a
    // voice now plays it.
    bool startNote (int note, float velocity, int articulation);

    float renderNextSample();
    // Whether any slot plays a recording; none starts but through startNote.
    bool isPlaying() const;

    // Not on the audio thread. The program folder the library is searched
    // from (tests point it elsewhere); looks at the library at once.
    void setExecutableFolder (const juce::File& folder);

    // Not on the audio thread: looks at the library now instead of at the
    // next watch, and uses what it finds from the next note on.
    void refreshLibrary();

    // The recording a slot plays, or nullptr when the slot is silent.
    const SampleVoice* voiceInSlot (int slot) const;

private:
    int nextRoundRobin (int note);
    int targetSlot() const;
    void takeLatestIndex();
    void announceIndexesInUse();
    void stopSlot (int slot);

    std::array<SampleVoice, slotCount> voices; // borrowing the index's mappings
    std::array<const SampleVoice*, slotCount> recordings {};
    std::array<std::uint64_t, slotCount> generations {};
    std::array<int, noteCount> roundRobinCounters {};
    double hostSampleRate = 44100.0;
    const SampleLibraryIndex* index = nullptr; // the newest index the audio thread took
    SampleLibraryWatcher library;
};
} // namespace dunmere
