#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "Tablature.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/StateCodec.h"
#include "samples/SampleLibrary.h"

#include <cmath>

namespace dunmere
{
namespace
{
// Frames of a render must fit a 64-bit count with room for any tail.
constexpr double longestFrameCount = 4.0e18;

// Ticks per quarter note, or SMPTE frames per second and ticks per frame;
// the framework reads a zero as it stands, which turns every time into an
// infinity or a NaN (or, for zero ticks per quarter note, leaves ticks as seconds).
bool hasUsableTimeDivision (const juce::MidiFile& file)
{
    const auto division = file.getTimeFormat();
    constexpr int smpteTicksPerFrameMask = 0xff;
    return division > 0 || (division < 0 && (division & smpteTicksPerFrameMask) > 0);
}

// The framework's MIDI file reader reorders the events of one tick (it swaps
// a note-on with a later note-off of the same key) and, asked to, invents a
// note-off before every repeated note-on. A render must hear the events in
// the order the file holds them, the order a sequencer sends them and a live
// instrument receives them. So the framework's reader only vouches for the
// file's structure, and each track is read again here, event by event in file
// order, the way the framework reads one (its message parser, running status
// included).
juce::MidiMessageSequence trackInFileOrder (const juce::uint8* data, int size)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;
    juce::uint8 runningStatus = 0;

    while (size > 0)
    {
        const auto delta = juce::MidiMessage::readVariableLengthValue (data, size);
        if (!delta.isValid())
            break;
        data += delta.bytesUsed;
        size -= delta.bytesUsed;
        tick += delta.value;
        if (size <= 0)
            break;

        int messageSize = 0;
        const juce::MidiMessage message (data, size, messageSize, runningStatus, tick);
        if (messageSize <= 0)
            break;
        data += messageSize;
        size -= messageSize;

        track.addEvent (message); // after every event of the same tick: file order stays
        if (const auto status = *message.getRawData(); (status & 0xf0) != 0xf0)
            runningStatus = status;
    }
    return track;
}

constexpr size_t chunkHeaderBytes = 8;
constexpr size_t headerBodyBytesRead = 6; // format, track count, division

juce::uint32 bigEndian32 (const juce::uint8* bytes) { return juce::ByteOrder::bigEndianInt (bytes); }

// Replaces the tracks of a file the framework's reader accepted, found the way
// that reader walks the file: a header (perhaps inside a RIFF wrapper), then
// chunks of which the "MTrk" ones are tracks. The time division stays.
void readTracksInFileOrder (const juce::uint8* data, size_t size, juce::MidiFile& file)
{
    file.clear();
    size_t at = 0;
    while (at + 4 <= size && bigEndian32 (data + at) != bigEndian32 (reinterpret_cast<const juce::uint8*> ("MThd")))
        at += 4;
    at += chunkHeaderBytes + headerBodyBytesRead;

    while (at + chunkHeaderBytes <= size)
    {
        const auto isTrack = bigEndian32 (data + at) == bigEndian32 (reinterpret_cast<const juce::uint8*> ("MTrk"));
        const auto bodySize = (size_t)bigEndian32 (data + at + 4);
        at += chunkHeaderBytes;
        if (bodySize > size - at)
            break;
        if (isTrack)
            file.addTrack (trackInFileOrder (data + at, (int)bodySize));
        at += bodySize;
    }
}

// The framework's reader refuses MIDI files above 200 MiB; a saved state is a
// few hundred bytes, so 16 MiB is far more than any real one.
constexpr size_t largestMidiFileBytes = 200 * 1024 * 1024;
constexpr size_t largestStateFileBytes = 16 * 1024 * 1024;

// An input file read whole: only a regular file (a pipe would wait for a
// writer, a device could read without end), and at most so many bytes.
bool readInputFile (const juce::File& file, size_t largestBytes, juce::MemoryBlock& bytes, juce::String& error)
{
    if (!file.exists())
    {
        error = "no such file";
        return false;
    }
    if (!isRegularFile (file))
    {
        error = "not a regular file";
        return false;
    }
    juce::FileInputStream stream (file);
    if (!stream.openedOk() || stream.readIntoMemoryBlock (bytes, (ssize_t)largestBytes + 1) > largestBytes)
    {
        error = stream.openedOk() ? "larger than " + juce::String ((juce::int64)largestBytes / (1024 * 1024)) + " MiB" : "it cannot be opened";
        return false;
    }
    return true;
}

juce::int64 sampleAt (double seconds, double sampleRate) { return (juce::int64)std::floor (seconds * sampleRate + 0.5); }

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

bool setBuses (juce::AudioProcessor& processor, int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    return processor.setBusesLayout (layout);
}

void fillBlockMidi (const MidiPart& part, size_t& nextEvent, juce::int64 blockStart, int blockLength, juce::MidiBuffer& midi)
{
    midi.clear();
    const auto blockEnd = blockStart + blockLength;
    while (nextEvent < part.events.size() && part.events[nextEvent].sample < blockEnd)
    {
        const auto& event = part.events[nextEvent++];
        midi.addEvent (event.message, (int)(event.sample - blockStart));
    }
}

struct LevelMeter
{
    explicit LevelMeter (int channels) :
        levels ((size_t)channels),
        sumsOfSquares ((size_t)channels, 0.0)
    {
    }

    void add (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto v = buffer.getSample (c, i);
                levels[(size_t)c].peak = std::max (levels[(size_t)c].peak, std::abs (v));
                sumsOfSquares[(size_t)c] += (double)v * (double)v;
            }
        frames += numSamples;
    }

    std::vector<ChannelLevels> finish()
    {
        for (size_t c = 0; c < levels.size(); ++c)
            levels[c].rms = frames > 0 ? std::sqrt (sumsOfSquares[c] / (double)frames) : 0.0;
        return levels;
    }

    std::vector<ChannelLevels> levels;
    std::vector<double> sumsOfSquares;
    juce::int64 frames = 0;
};

TablatureSetting tablatureSettingOf (DunmereAudioProcessor& instrument, double sampleRate)
{
    TablatureSetting setting;
    setting.sampleRate = sampleRate;
    const auto tuning = instrument.liveParameters().tuning();
    setting.nutNotes = describe (tuning).openNotes;
    setting.tuningName = describe (tuning).name;
    setting.capoFret = instrument.liveParameters().capo();
    if (auto* articulation = dynamic_cast<juce::AudioParameterChoice*> (instrument.parameters.getParameter (ParameterIds::articulation)))
        setting.articulationNames = articulation->choices;
    return setting;
}

// Every text is written next to its target first and moved into place only
// when all are written, so a failed render leaves no partial file.
bool writeTexts (const std::vector<std::pair<juce::File, juce::String>>& texts, juce::String& failedPath)
{
    std::vector<std::unique_ptr<juce::TemporaryFile>> temporaries;
    for (const auto& [target, text] : texts)
    {
        temporaries.push_back (std::make_unique<juce::TemporaryFile> (target));
        if (!temporaries.back()->getFile().replaceWithText (text, false, false, "\n"))
        {
            failedPath = target.getFullPathName();
            return false;
        }
    }
    for (size_t i = 0; i < texts.size(); ++i)
        if (!temporaries[i]->overwriteTargetFileWithTemporary())
        {
            failedPath = texts[i].first.getFullPathName();
            return false;
        }
    return true;
}

RenderResult failure (const juce::String& message)
{
    RenderResult result;
    result.error = message;
    return result;
}
} // namespace

bool readMidiPart (const void* data, size_t size, double sampleRate, MidiPart& part, juce::String& error)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile file;
    if (!file.readFrom (stream, false) || !hasUsableTimeDivision (file))
    {
        error = "not a Standard MIDI File";
        return false;
    }
    readTracksInFileOrder (static_cast<const juce::uint8*> (data), size, file);

    const auto fileInTicks = file;
    file.convertTimestampTicksToSeconds();
    if (file.getLastTimestamp() * sampleRate >= longestFrameCount)
    {
        error = "too long to render";
        return false;
    }

    juce::MidiMessageSequence merged;
    for (int t = 0; t < file.getNumTracks(); ++t)
        merged.addSequence (*file.getTrack (t), 0.0);
    merged.sort();

    part = {};
    part.lengthSeconds = std::max (0.0, file.getLastTimestamp());
    part.barStarts = barStartsOf (fileInTicks, part.lengthSeconds);
    part.tempoMap = tempoMapOf (fileInTicks);
    for (const auto* holder : merged)
    {
        const auto& message = holder->message;
        if (message.isMetaEvent() || !std::isfinite (message.getTimeStamp()))
            continue;
        part.events.push_back ({ sampleAt (std::max (0.0, message.getTimeStamp()), sampleRate), message });
    }
    return true;
}

bool readMidiPart (const juce::File& file, double sampleRate, MidiPart& part, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (!readInputFile (file, largestMidiFileBytes, bytes, error))
    {
        error = "cannot read " + file.getFullPathName() + ": " + error;
        return false;
    }

    if (!readMidiPart (bytes.getData(), bytes.getSize(), sampleRate, part, error))
    {
        error = file.getFullPathName() + " is " + error;
        return false;
    }
    return true;
}

bool applyStateAndSettings (juce::AudioProcessor& processor, const RenderOptions& options, juce::String& error)
{
    if (options.stateFile)
    {
        juce::MemoryBlock state;
        if (!readInputFile (*options.stateFile, largestStateFileBytes, state, error))
        {
            error = "cannot read state file " + options.stateFile->getFullPathName() + ": " + error;
            return false;
        }
        // The instrument ignores a state it cannot read; a render refuses it.
        if (const auto read = StateCodec::read (state.getData(), (int)state.getSize()); !read.state)
        {
            error = options.stateFile->getFullPathName() + " is not a saved instrument state: " + read.error;
            return false;
        }
        processor.setStateInformation (state.getData(), (int)state.getSize());
    }

    // The options hold only known IDs and values within their ranges.
    for (const auto& [id, value] : options.parameterSettings)
        if (auto* parameter = findParameter (processor, id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

RenderResult renderMidiFile (const RenderOptions& options, const std::function<void (double)>& progress)
{
    MidiPart part;
    juce::String error;
    if (!readMidiPart (options.input, options.sampleRate, part, error))
        return failure (error);

    if (!options.output.getParentDirectory().isDirectory())
        return failure ("output folder " + options.output.getParentDirectory().getFullPathName() + " does not exist");

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    if (!setBuses (*processor, options.channels))
        return failure ("the instrument refused " + juce::String (options.channels) + " output channels");
    if (!applyStateAndSettings (*processor, options, error))
        return failure (error);

    juce::TemporaryFile temporary (options.output);
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        return failure ("cannot write into " + options.output.getParentDirectory().getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), options.sampleRate, (unsigned int)options.channels, options.bitsPerSample, {}, 0));
    if (writer == nullptr)
        return failure ("cannot create a " + juce::String (options.bitsPerSample) + "-bit WAV writer");
    stream.release(); // the writer owns the stream now

    const auto totalFrames = sampleAt (part.lengthSeconds + options.tailSeconds, options.sampleRate);
    processor->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    SongClock songClock (part.tempoMap);
    processor->setPlayHead (&songClock);
    processor->prepareToPlay (options.sampleRate, options.blockSize);

    juce::AudioBuffer<float> buffer (options.channels, options.blockSize);
    juce::MidiBuffer midi;
    LevelMeter meter (options.channels);
    size_t nextEvent = 0;
    auto* instrument = dynamic_cast<DunmereAudioProcessor*> (processor.get());
    TablatureRecorder tablature;

    for (juce::int64 start = 0; start < totalFrames; start += options.blockSize)
    {
        const auto length = (int)std::min<juce::int64> (options.blockSize, totalFrames - start);
        buffer.setSize (options.channels, length, false, false, true);
        fillBlockMidi (part, nextEvent, start, length, midi);
        songClock.moveTo ((double)start / options.sampleRate);
        processor->processBlock (buffer, midi);
        meter.add (buffer, length);
        if (instrument != nullptr)
            tablature.collect (instrument->placements());

        if (!writer->writeFromAudioSampleBuffer (buffer, 0, length))
            return failure ("writing " + options.output.getFullPathName() + " failed");

        if (progress)
            progress ((double)(start + length) / (double)totalFrames);
    }

    // Notes still ringing at the end end with the render.
    if (instrument != nullptr)
    {
        instrument->endPlacements ((uint64_t)totalFrames);
        tablature.collect (instrument->placements());
    }
    processor->releaseResources();
    processor->setPlayHead (nullptr);
    writer.reset();

    if ((options.tabFile || options.tabTextFile) && instrument != nullptr)
    {
        if (!tablature.isComplete())
            return failure ("too many notes at once to write their tablature");
        const auto setting = tablatureSettingOf (*instrument, options.sampleRate);
        const auto notes = tablature.notes();
        std::vector<std::pair<juce::File, juce::String>> texts;
        if (options.tabFile)
            texts.emplace_back (*options.tabFile, tablatureCsv (notes, setting));
        if (options.tabTextFile)
            texts.emplace_back (*options.tabTextFile, tablatureText (notes, part.barStarts, setting));
        if (juce::String failedPath; !writeTexts (texts, failedPath))
            return failure ("cannot write tablature file " + failedPath);
    }

    if (options.saveStateFile)
    {
        if (instrument != nullptr)
            instrument->writeBackKeyswitchChoices();

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        juce::TemporaryFile stateTemporary (*options.saveStateFile);
        if (!stateTemporary.getFile().replaceWithData (state.getData(), state.getSize()) || !stateTemporary.overwriteTargetFileWithTemporary())
            return failure ("cannot write state file " + options.saveStateFile->getFullPathName());
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        return failure ("cannot move the render into " + options.output.getFullPathName());

    RenderResult result;
    result.ok = true;
    result.framesWritten = totalFrames;
    result.levels = meter.finish();
    return result;
}
} // namespace dunmere
