#pragma once

#include "processor/MidiMapFile.h"

#include <juce_events/juce_events.h>

#include <cstdint>

namespace dunmere
{
class MidiMap;

// The standalone's MIDI map across sessions. Made once the state is
// restored: a state that brought no map gets the file's. From then on the
// file follows the map: learning changes the map on the audio thread, which
// tells nobody, so a message-thread timer looks at the map's change count
// and writes the file when it moved. A file that cannot be read or written
// is reported in the log and nothing else happens.
class MidiMapKeeper : private juce::Timer
{
public:
    static constexpr int lookIntervalMs = 500;

    MidiMapKeeper (MidiMap& mapToKeep, MidiMapFile fileToKeepItIn);
    // Writes a change the timer has not written yet.
    ~MidiMapKeeper() override;

    // Writes the file if the map changed since it was last read or written.
    void writeIfChanged();

private:
    void timerCallback() override { writeIfChanged(); }
    static void report (const char* what, const juce::Result& result);

    MidiMap& map;
    MidiMapFile file;
    uint32_t countWritten; // the map's change count the file holds (or that failed to be written)
};
} // namespace dunmere
