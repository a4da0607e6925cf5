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
    int bitsPerSample = 32;
    std::optional<juce::File> stateFile;
    std::vector<std::pair<juce::String, juce::String>> parameterSettings; // ID, value text, in command-line order
    std::optional<juce::File> saveStateFile;
    std::optional<juce::File> tabFile;     // the notes as a table, one row each
    std::optional<juce::File> tabTextFile; // the notes as plain-text tablature
    bool planFingering = false;            // choose the whole file's fingering before playing it
};

struct ParsedRenderOptions
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
};

inline constexpr const char* renderUsage = "usage: dunmere-render IN.mid OUT.wav [--rate HZ] [--block N] [--channels 1|2] [--tail SECONDS]"
                                           " [--bits 16|24|32] [--state FILE] [--set ID=VALUE]... [--save-state FILE]"
                                           " [--tab FILE.csv] [--tab-text FILE.txt] [--plan-fingering]";

ParsedRenderOptions parseRenderOptions (const juce::StringArray& args);
} // namespace dunmere
