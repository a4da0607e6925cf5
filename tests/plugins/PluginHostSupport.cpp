/*
 * Gives the plug-in tests a host built on JUCE's VST3 and LV2 formats, plus the MIDI and audio
 * helpers to feed and judge what it loads. A built bundle is first described, then instantiated
 * from that description, and the instance can be played offline block by block. MIDI travels from
 * a sequence through a file in ticks back to events on the sample grid, which is the form the
 * rendering loop consumes. Before the first test runs, HOME is pointed at a temporary folder for
 * the whole process.
 */
#include "PluginHostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace dunmere
{
namespace
{
// Used both to scale the timestamps and as the file's declared resolution; if the two differed,
// written notes would play back at the wrong speed.
constexpr int ticksPerQuarter = 960;

// Plug-ins installed for the user (JUCE's LV2 hosting always searches ~/.lv2)
// must not stand in for the built ones, and nothing the hosted instances
// write may land in the user's home: the tests run in a home of their own.
class IsolatedHome : public ::testing::Environment
{
public:
    // GoogleTest calls this once before the first test. Programs started afterwards inherit the
    // new HOME as well.
    void SetUp() override
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { home.deleteRecursively(); }

private:
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dunmere-plugin-host-home", "", false);
};

// Initialising this pointer during static initialisation is what registers the environment, ahead
// of the test run; nothing reads the pointer. GoogleTest takes ownership of the object, so it must
// not be deleted here.
[[maybe_unused]] const auto* const isolatedHome = ::testing::AddGlobalTestEnvironment (new IsolatedHome);

juce::int64 sampleAt (double seconds, double sampleRate) { return (juce::int64)std::floor (seconds * sampleRate + 0.5); }
} // namespace

// The manager takes ownership of both format objects.
PluginHost::PluginHost()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

// The pointer returned still belongs to the manager; null means that no registered format carries
// the plug-in's format name.
juce::AudioPluginFormat* PluginHost::format (const BuiltPlugin& plugin)
{
    for (auto* candidate : formats.getFormats())
        if (candidate->getName() == plugin.formatName)
            return candidate;
    return nullptr;
}

std::unique_ptr<juce::PluginDescription> PluginHost::describe (const BuiltPlugin& plugin, const juce::String& bundlePath)
{
    auto* hostingFormat = format (plugin);
    if (hostingFormat == nullptr)
        return nullptr;

    juce::OwnedArray<juce::PluginDescription> found;
    hostingFormat->findAllTypesForFile (found, bundlePath);
    // A bundle with no plug-in and one with several are both refused, so a caller never gets an
    // arbitrary pick.
    if (found.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadFrom (const BuiltPlugin& plugin, const juce::String& bundlePath, juce::String& error)
{
    const auto description = describe (plugin, bundlePath);
    if (description == nullptr)
    {
        error = juce::String (plugin.formatName) + " finds no single plug-in in " + bundlePath;
        return nullptr;
    }
    // The instance is created for the shared host rate and block size; when creation fails, JUCE
    // puts the reason in error and the result is null.
    return formats.createPluginInstance (*description, hostSampleRate, hostBlockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const BuiltPlugin& plugin, juce::String& error) { return loadFrom (plugin, plugin.path, error); }

juce::MemoryBlock writeMidiFile (const juce::MidiMessageSequence& sequence, double secondsPerQuarter)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int)std::lround (secondsPerQuarter * 1.0e6)), 0.0);
    for (const auto* holder : sequence)
    {
        auto message = holder->message;
        message.setTimeStamp (message.getTimeStamp() / secondsPerQuarter * ticksPerQuarter);
        track.addEvent (message);
    }
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

TimedMidi readMidiFile (const juce::File& file, double sampleRate, double tailSeconds)
{
    TimedMidi part;
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    // An unreadable file yields a part with no events and zero frames, which renders to an empty
    // buffer.
    if (!stream.openedOk() || !midiFile.readFrom (stream, true))
        return part;

    // Must come before the meta events are dropped, because the conversion needs the tempo events
    // among them.
    midiFile.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence merged;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        merged.addSequence (*midiFile.getTrack (t), 0.0);
    merged.sort();

    for (const auto* holder : merged)
        if (!holder->message.isMetaEvent())
            part.events.push_back ({ sampleAt (std::max (0.0, holder->message.getTimeStamp()), sampleRate), holder->message });

    // The length comes from the file, not from the kept events, so a late meta event still extends
    // the part. A last timestamp of 3.0 s with a 2.0 s tail at 48000 Hz gives 240000 frames.
    part.totalFrames = sampleAt (std::max (0.0, midiFile.getLastTimestamp()) + tailSeconds, sampleRate);
    return part;
}

juce::AudioBuffer<float> renderThroughPlugin (juce::AudioPluginInstance& instance, const TimedMidi& part, int blockSize)
{
    // JUCE passes input and output in the same buffer, so the block needs room for whichever side
    // has more channels.
    const auto channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (instance.getTotalNumOutputChannels(), (int)part.totalFrames);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    instance.prepareToPlay (hostSampleRate, blockSize);

    // This index moves only forwards, so the events must be in order of their sample. For 1000
    // frames in blocks of 512 the lengths are 512 and 488, and an event at sample 600 goes into
    // the second block at offset 88. Events at or beyond totalFrames are not delivered.
    size_t nextEvent = 0;
    for (juce::int64 start = 0; start < part.totalFrames; start += blockSize)
    {
        const auto length = (int)std::min<juce::int64> (blockSize, part.totalFrames - start);
        block.setSize (channels, length, false, false, true);
        // Clears what the previous block left behind, which the plug-in would otherwise receive as
        // input.
        block.clear();
        midi.clear();
        while (nextEvent < part.events.size() && part.events[nextEvent].sample < start + length)
        {
            const auto& event = part.events[nextEvent++];
            midi.addEvent (event.message, (int)(event.sample - start));
        }

        instance.processBlock (block, midi);
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, (int)start, block, c, 0, length);
    }

    instance.releaseResources();
    return output;
}

ToolRun runProgram (const juce::StringArray& command, int timeoutMs)
{
    ToolRun run;
    juce::ChildProcess child;
    // A program that cannot be started leaves exitCode at -1, with the reason in output.
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "cannot start " + command.joinIntoString (" ");
        return run;
    }
    run.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (timeoutMs))
        run.exitCode = (int)child.getExitCode();
    else
        child.kill();
    return run;
}

bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true makes JUCE delete it when no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;

    samples.setSize ((int)reader->numChannels, (int)reader->lengthInSamples);
    sampleRate = reader->sampleRate;
    return reader->read (&samples, 0, (int)reader->lengthInSamples, 0, true, true);
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    // Stays 0 for identical buffers and for two empty ones of the same shape. Once it is infinity,
    // no later finite difference can lower it.
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto difference = std::abs (a.getSample (c, i) - b.getSample (c, i));
            if (!(difference <= largest)) // NaN counts as the largest difference there is
                largest = std::isnan (difference) ? std::numeric_limits<float>::infinity() : difference;
        }
    return largest;
}

// Call it on the message thread, since JUCE's dispatch loop may run only there.
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace dunmere
