#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

#include "engine/Engine.h"

namespace dunmere
{
// The notes of a render as the string bank placed them, written out as a
// table (one row per note) or as plain-text guitar tablature.
struct TablatureSetting
{
    double sampleRate = 48000.0;
    std::array<int, stringCount> nutNotes { 40, 45, 50, 55, 59, 64 };
    int capoFret = 0;
    juce::String tuningName = "Standard";
    juce::StringArray articulationNames;
};

// Collects the bank's finished notes block by block.
class TablatureRecorder
{
public:
    void collect (const NotePlacementLog& log);
    // Notes in order of onset, then from the high string down.
    std::vector<PlacedNote> notes() const;
    // False when more notes finished in one block than the record holds.
    bool isComplete() const { return complete; }

private:
    std::vector<PlacedNote> collected;
    uint64_t nextIndex = 0;
    bool complete = true;
};

// The fret as tablature writes it: "5", a glide "3/5" or "7\4", a legato
// glide "/7", and a string let down below its nut note in brackets.
juce::String fretText (const PlacedNote& note);

juce::String tablatureCsv (const std::vector<PlacedNote>& notes, const TablatureSetting& setting);

// Bar starts in seconds from a MIDI file's time signatures and tempi, up to
// its end (none for files timed in SMPTE frames).
std::vector<double> barStartsOf (const juce::MidiFile& fileInTicks, double lengthSeconds);

juce::String tablatureText (const std::vector<PlacedNote>& notes, const std::vector<double>& barStarts, const TablatureSetting& setting);
} // namespace dunmere
