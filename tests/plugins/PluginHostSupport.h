#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ProductIdentity.h"

#include <memory>
#include <ostream>
#include <vector>

namespace dunmere
{
// Loading the built plug-ins from disk through JUCE's own hosting, and
// playing MIDI through them the way the offline renderer plays it.

inline constexpr double hostSampleRate = 48000.0;
inline constexpr int hostBlockSize = 512;
inline constexpr double renderTailSeconds = 2.0; // the offline renderer's default tail
inline constexpr const char* pluginName = dunmere::identity::productName;
inline constexpr const char* lv2PluginUri = dunmere::identity::lv2Uri;
inline constexpr const char* pluginVersion = dunmere::identity::pluginVersion;

struct BuiltPlugin
{
    const char* formatName; // "VST3" or "LV2", as JUCE's formats name themselves
    const char* path;       // the bundle folder on disk
};

inline const BuiltPlugin builtVst3 { "VST3", DUNMERE_VST3_BUNDLE };
inline const BuiltPlugin builtLv2 { "LV2", DUNMERE_LV2_BUNDLE };

// How test names show a plug-in.
inline void PrintTo (const BuiltPlugin& plugin, std::ostream* out) { *out << plugin.formatName; }

// A folder of its own for each test, removed afterwards. Its name is unique,
// so tests running at once in several processes never share one.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmere-plugin-test-" + juce::Uuid().toString());
};

// The hosting formats and the plug-in instances made by them; the formats
// outlive every instance they made.
class PluginHost
{
public:
    PluginHost();

    // The description JUCE's format finds in the bundle, or none.
    std::unique_ptr<juce::PluginDescription> describe (const BuiltPlugin& plugin, const juce::String& bundlePath);
    std::unique_ptr<juce::AudioPluginInstance> load (const BuiltPlugin& plugin, juce::String& error);
    std::unique_ptr<juce::AudioPluginInstance> loadFrom (const BuiltPlugin& plugin, const juce::String& bundlePath, juce::String& error);

private:
    juce::AudioPluginFormat* format (const BuiltPlugin& plugin);

    juce::AudioPluginFormatManager formats;
};

// One MIDI event on the output's sample grid.
struct TimedMidiEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// A MIDI file read the way the offline renderer reads it: every track merged,
// meta events dropped, times rounded to the nearest sample, and the render's
// length taken from the file's last event plus the tail.
struct TimedMidi
{
    std::vector<TimedMidiEvent> events;
    juce::int64 totalFrames = 0;
};

juce::MemoryBlock writeMidiFile (const juce::MidiMessageSequence& sequence, double secondsPerQuarter = 0.5);
TimedMidi readMidiFile (const juce::File& file, double sampleRate, double tailSeconds);

// Plays the whole part through the instance in blocks of the given size (the
// last one shorter) and returns everything it wrote.
juce::AudioBuffer<float> renderThroughPlugin (juce::AudioPluginInstance& instance, const TimedMidi& part, int blockSize = hostBlockSize);

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

// Runs a program and waits for it (at most the given time).
ToolRun runProgram (const juce::StringArray& command, int timeoutMs = 120000);

bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& samples, double& sampleRate);

// Largest absolute difference between two buffers; infinity when their shapes differ.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Runs the message loop of this thread for a while, so plug-ins and their
// editors can deliver what they posted.
void pumpMessages (int milliseconds);
} // namespace dunmere
