#pragma once

#include "SampleVoice.h"
#include "engine/Vocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace dunmere
{
// One finished look at the sample library: the folder the library rules
// chose, and for every articulation, note, velocity layer and round robin the
// recording the nearest-match search picks, opened, mapped and with its first
// 64 KiB already read. It is built off the audio thread and never changes
// after, so the audio thread can pick a recording from it without touching
// the file system. A lookup whose file is missing or is not a playable WAV
// finds nothing, as the lookup and the open would have at the note.
class SampleLibraryIndex
{
public:
    static constexpr std::size_t headBytesRead = 64 * 1024;

    // Looks the library up from the program folder and opens its recordings;
    // fingerprint is fingerprintOf (executableFolder), taken just before.
    static std::unique_ptr<SampleLibraryIndex> build (const juce::File& executableFolder, std::uint64_t generation, std::uint64_t fingerprint);

    // Changes whenever the folder the rules choose or any entry of it (name,
    // kind, size, modification time) changes. Costs a listing of the folder.
    static std::uint64_t fingerprintOf (const juce::File& executableFolder);

    // The recording for a note, or nullptr (articulation without recordings,
    // nothing within reach, or the file found is not a playable recording).
    const SampleVoice* recordingFor (int note, int layer, int roundRobin, int articulation) const;

    std::uint64_t generation() const { return builtGeneration; }
    std::uint64_t fingerprint() const { return builtFingerprint; }
    int recordingCount() const { return (int)recordings.size(); }

    // Reads the pages of a recording's frames from..to (clamped), so that a
    // voice reaching them does not wait for the disk.
    static void touchFrames (const SampleVoice& recording, std::uint64_t fromFrame, std::uint64_t toFrame);

private:
    static constexpr int noteCount = 128;
    static constexpr int layerCount = 4;
    static constexpr int roundRobinCount = 4;
    static constexpr int choicesPerNote = layerCount * roundRobinCount;
    static constexpr int articulationCount = Articulation::count;
    static constexpr std::int32_t nothing = -1;

    static std::size_t entryIndex (int articulation, int note, int layer, int roundRobin);

    std::uint64_t builtGeneration = 0;
    std::uint64_t builtFingerprint = 0;
    std::vector<std::unique_ptr<SampleVoice>> recordings;
    // Index into recordings for every (articulation, note, layer, round robin).
    std::vector<std::int32_t> entries;
};
} // namespace dunmere
