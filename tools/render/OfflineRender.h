#pragma once

#include "RenderOptions.h"
#include "SongClock.h"
#include "Tablature.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace dunmere
{
// One MIDI event placed on the output's sample grid.
struct TimedMidiEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// The events of all tracks of a MIDI file, merged in time order.
struct MidiPart
{
    std::vector<TimedMidiEvent> events;
    double lengthSeconds = 0.0;    // time of the file's last event
    std::vector<double> barStarts; // seconds, from the file's time signatures and tempi
    std::vector<TempoChange> tempoMap;
    std::vector<Bar> bars;
};

struct ChannelLevels
{
    float peak = 0.0f;
    double rms = 0.0;
    juce::int64 samplesOver = 0; // above 0 dBFS: clipped in a 16- or 24-bit file
};

// How far a render has come, for a progress display.
struct RenderProgress
{
    juce::int64 framesRendered = 0;
    juce::int64 totalFrames = 0;
    double sampleRate = 0.0;
};

struct RenderResult
{
    bool ok = false;
    juce::String error;
    juce::int64 framesWritten = 0;
    std::vector<ChannelLevels> levels;
};

// Reads a Standard MIDI File; an error text when it is not one.
bool readMidiPart (const juce::File& file, double sampleRate, MidiPart& part, juce::String& error);
bool readMidiPart (const void* data, size_t size, double sampleRate, MidiPart& part, juce::String& error);

// Applies --state and every --set to a processor; an error text on bad input.
bool applyStateAndSettings (juce::AudioProcessor& processor, const RenderOptions& options, juce::String& error);

// Everything dunmere-render does after parsing its command line. A render
// longer than the options allow, or larger than the free space of the output
// folder, is refused before it starts. After every block, progress hears how
// far the render has come; when it answers false, the render stops. The
// output files are written only when the whole render succeeds.
RenderResult renderMidiFile (const RenderOptions& options, const std::function<bool (const RenderProgress&)>& progress = {});
} // namespace dunmere
