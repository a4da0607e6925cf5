#include "MidiMapKeeper.h"

#include "processor/MidiMap.h"

namespace dunmere
{
MidiMapKeeper::MidiMapKeeper (MidiMap& mapToKeep, MidiMapFile fileToKeepItIn) :
    map (mapToKeep),
    file (std::move (fileToKeepItIn))
{
    if (map.isEmpty())
        report ("MIDI map file ignored: ", file.readInto (map));
    countWritten = map.changeCount();
    startTimer (lookIntervalMs);
}

MidiMapKeeper::~MidiMapKeeper()
{
    stopTimer();
    writeIfChanged();
}

void MidiMapKeeper::writeIfChanged()
{
    const auto count = map.changeCount();
    if (count == countWritten)
        return;
    // A write that failed is not tried again at every look, only at the next change.
    countWritten = count;
    report ("MIDI map not saved: ", file.write (map));
}

void MidiMapKeeper::report (const char* what, const juce::Result& result)
{
    if (result.failed())
        juce::Logger::writeToLog (what + result.getErrorMessage());
}
} // namespace dunmere
