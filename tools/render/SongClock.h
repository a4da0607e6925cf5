#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace dunmere
{
// Where a tempo takes over: from that moment the song moves at that tempo.
struct TempoChange
{
    double seconds = 0.0;
    double quarterNotes = 0.0;
    double beatsPerMinute = 120.0;
};

// A MIDI file's tempo map, from its tempo events; a file timed in SMPTE frames
// has no quarter notes and runs at the default tempo.
std::vector<TempoChange> tempoMapOf (const juce::MidiFile& fileInTicks);

// The play head a render gives the instrument: the transport runs from the
// file's start, and the song position and tempo follow its tempo map.
class SongClock : public juce::AudioPlayHead
{
public:
    explicit SongClock (std::vector<TempoChange> tempoMap);

    void moveTo (double seconds) { now = seconds; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    std::vector<TempoChange> tempi;
    double now = 0.0;
};
} // namespace dunmere
