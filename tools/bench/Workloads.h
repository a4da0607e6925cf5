#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace dunmere
{
// One MIDI event at a sample position of the whole render.
struct WorkloadEvent
{
    long long sample = 0;
    juce::MidiMessage message;
};

struct Workload
{
    const char* name;
    double sampleRate;
    double seconds;
    std::vector<WorkloadEvent> events; // in time order
    bool autoSustain = false;
    bool strumMode = false; // strum on, guitar-chord voicing
};

// An open E chord struck every half second, held 0.45 s, velocities 90 and 110.
Workload strumWorkload (const char* name, double sampleRate);

// A monophonic 16th-note line at 120 bpm through Vibrato, Slide Up, Legato Slide
// and slide-offs, with a pitch-wheel sweep in every bar.
Workload leadWorkload (double sampleRate);

// Rhythm guitar from a keyboard: C, G, Am and F held a bar each at 120 bpm
// and strummed in eighths, down and up, with a muted chop on every fourth
// and a damp before each chord change.
Workload chordWorkload (double sampleRate);

// The open E chord of the strum workload with a pick scrape on every strike,
// short and long in turn: the scrapes mix beside the strings in every run,
// through the whole block path of the processor.
Workload scrapeWorkload (double sampleRate);

// Five minutes of strings left to decay: the open E chord struck hard with
// auto sustain on, again every 50 s, so that every decay runs to its end.
Workload decayWorkload (double sampleRate);

// The processor's work on one 64-frame block at 48 kHz that carries a flood
// of note-ons (random notes and velocities), all at its first sample or
// spread evenly over the block, timed over many such blocks.
struct EventFloodFigures
{
    int noteOns = 0;
    bool spread = false;
    double deadlineMicroseconds = 0.0; // the block's length in real time
    double medianMicroseconds = 0.0;   // thread CPU time per flooded block
    double slowestMicroseconds = 0.0;
};

EventFloodFigures measureEventFlood (int noteOns, bool spread);
} // namespace dunmere
