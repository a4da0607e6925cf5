#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace dunmere
{
// Command line of the offline renderer.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    double tailSeconds = 2.0;
    double maxSeconds = 4.0 * 3600.0; // a longer render is refused: a file that asks for one is almost always broken
    bool progress = false;            // a progress bar on standard error even when it is not a terminal
    int bitsPerSample = 32;
    std::optional<juce::File> stateFile;
    std::vector<std::pair<juce::String, float>> parameterSettings; // ID, raw value within its range, in command-line order
    std::optional<juce::File> saveStateFile;
    std::optional<juce::File> tabFile;      // the notes as a table, one row each
    std::optional<juce::File> tabTextFile;  // the notes as plain-text tablature
    std::optional<juce::File> musicXmlFile; // the notes as a MusicXML score on a tablature staff
    bool listParameters = false;            // print the parameters instead of rendering
    bool planFingering = false;             // choose the whole file's fingering before playing it
    std::optional<juce::String> preset;     // a factory or user preset's name, or a preset file's path
    bool listPresets = false;               // print the presets instead of rendering
};

struct ParsedRenderOptions
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
};

inline constexpr const char* renderUsage = "usage: dunmere-render IN.mid OUT.wav [--rate HZ] [--block N] [--channels 1|2] [--tail SECONDS]"
                                           " [--bits 16|24|32] [--state FILE] [--set ID=VALUE]... [--save-state FILE]"
                                           " [--preset NAME|FILE] [--tab FILE.csv] [--tab-text FILE.txt] [--musicxml FILE.musicxml] [--plan-fingering]"
                                           " [--max-seconds SECONDS] [--progress], or dunmere-render --list-parameters or --list-presets";

// Every --set is checked against the parameter table here: an unknown ID or a
// value outside its parameter's range is an error before anything is read.
ParsedRenderOptions parseRenderOptions (const juce::StringArray& args);

// What --list-parameters prints: for each parameter its ID, its values, its
// default and what it does, two lines each.
juce::String parameterListing();
} // namespace dunmere
