#pragma once

#include <juce_core/juce_core.h>

namespace dunmere
{
class MidiMap;

// A MIDI map kept in a file of its own, as the standalone keeps the player's
// map between sessions (a plug-in's map lives in the host's state). The file
// holds the map's tree in the saved-state form, written and read by the state
// codec with its revision; it is written whole or not at all (a temporary
// file renamed over it). Every failure names the file and the reason.
class MidiMapFile
{
public:
    static constexpr const char* fileName = "midi-map.dunmeremap";
    static constexpr juce::int64 largestFileBytes = 1 << 16; // 128 controllers take a few kilobytes

    explicit MidiMapFile (juce::File file);

    // "midi-map.dunmeremap" in the user's data folder, beside the presets.
    static juce::File defaultFile();

    const juce::File& file() const { return mapFile; }

    // Message thread: the file's map replaces the map. A missing file leaves
    // the map as it is (ok); a file that is too large, unreadable, no saved
    // state or the state of something else than a map is refused and the
    // map stays as it is. Entries the map cannot take are dropped, as a
    // saved state's are.
    juce::Result readInto (MidiMap& map) const;
    juce::Result write (const MidiMap& map) const;

private:
    juce::File mapFile;
};
} // namespace dunmere
