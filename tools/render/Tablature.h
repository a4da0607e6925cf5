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
    // The pitch wheel through the render, every channel alike: bends are
    // read from it, in semitones at a sample.
    std::vector<std::pair<uint64_t, double>> wheelSemitones;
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

// One bar of a MIDI file: where it starts, its time signature and the tempo
// at its start.
struct Bar
{
    double startSeconds = 0.0;
    int beats = 4;
    int beatUnit = 4;
    double secondsPerQuarter = 0.5;
};

// The bars of a MIDI file from its time signatures and tempi, up to its end
// (none for files timed in SMPTE frames).
std::vector<Bar> barsOf (const juce::MidiFile& fileInTicks, double lengthSeconds);
std::vector<double> barStartsOf (const juce::MidiFile& fileInTicks, double lengthSeconds);

// A bend the pitch wheel gave a note: the fret it sounds as at its height,
// and whether the wheel let it back down before the note ended.
struct NoteBend
{
    bool bent = false;
    int targetFret = 0;
    bool released = false;
};
NoteBend bendOf (const PlacedNote& note, const TablatureSetting& setting);

// Wraps only at bar lines; writes the signs of the playing over and on the
// staff and a legend of the signs it used.
juce::String tablatureText (const std::vector<PlacedNote>& notes, const std::vector<double>& barStarts, const TablatureSetting& setting);
} // namespace dunmere
