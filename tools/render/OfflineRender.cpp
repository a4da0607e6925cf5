/*
 * Plays a MIDI file through the instrument block by block into a WAV file, and on request writes
 * tablature texts and the instrument's state. The MIDI is first turned into events stamped with
 * sample positions, and a render that is too long or too large is refused before the instrument
 * exists. State, preset and single settings go in before the fingering is planned and the first
 * block runs. During the blocks, one buffer feeds the level meter and the writer, while the
 * recorder collects note placements for the texts. Output goes to temporary files first, and the
 * WAV is moved into place last.
 */
#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "AppendMidiEvent.h"
#include "MidiFileReader.h"
#include "MusicXmlWriter.h"
#include "RenderPresets.h"
#include "Tablature.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/StateCodec.h"
#include "samples/SampleLibrary.h"

#include <cmath>
#include <filesystem>
#include <optional>

namespace dunmere
{
namespace
{
// Frames of a render must fit a 64-bit count with room for any tail.
constexpr double longestFrameCount = 4.0e18;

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
    // Asks for one byte more than allowed: a file of exactly the limit passes, and a larger one
    // shows itself without being read to its end.
    if (!stream.openedOk() || stream.readIntoMemoryBlock (bytes, (ssize_t)largestBytes + 1) > largestBytes)
    {
        error = stream.openedOk() ? "larger than " + juce::String ((juce::int64)largestBytes / (1024 * 1024)) + " MiB" : "it cannot be opened";
        return false;
    }
    return true;
}

// Rounds to the nearest frame, halves upwards. Events and the render's length both go through it,
// so they round alike: 1.00001 s at 44100 Hz is 44100.44 and becomes 44100.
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

// nextEvent lives with the caller and moves on across blocks, so no event is sent twice. This
// needs events sorted by sample and blocks without gaps; offsets then stay within the block. In a
// block of 512 frames starting at 512, sample 700 gets offset 188, and sample 1024 waits for the
// next block.
void fillBlockMidi (const MidiPart& part, size_t& nextEvent, juce::int64 blockStart, int blockLength, juce::MidiBuffer& midi)
{
    midi.clear();
    const auto blockEnd = blockStart + blockLength;
    while (nextEvent < part.events.size() && part.events[nextEvent].sample < blockEnd)
    {
        const auto& event = part.events[nextEvent++];
        appendMidiEvent (midi, event.message, (int)(event.sample - blockStart));
    }
}

// Keeps running sums over the blocks, so the whole render need not be in memory. The buffers given
// to add may not have more channels than the constructor was told.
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
                auto& level = levels[(size_t)c];
                level.peak = std::max (level.peak, std::abs (v));
                level.samplesOver += std::abs (v) > 1.0f ? 1 : 0;
                // Summed as doubles, because small squares added to a large float sum would be
                // lost over a long render.
                sumsOfSquares[(size_t)c] += (double)v * (double)v;
            }
        frames += numSamples;
    }

    std::vector<ChannelLevels> finish()
    {
        // An empty render gives 0 instead of dividing zero by zero.
        for (size_t c = 0; c < levels.size(); ++c)
            levels[c].rms = frames > 0 ? std::sqrt (sumsOfSquares[c] / (double)frames) : 0.0;
        return levels;
    }

    std::vector<ChannelLevels> levels;
    std::vector<double> sumsOfSquares;
    juce::int64 frames = 0;
};

TablatureSetting tablatureSettingOf (DunmereAudioProcessor& instrument, const MidiPart& part, double sampleRate)
{
    TablatureSetting setting;
    setting.sampleRate = sampleRate;
    // The wheel runs from 0 to 16383 around 8192. With a range of 2 semitones, 12288 gives 4096 /
    // 8192 * 2 = 1 semitone.
    constexpr double wheelCentre = 8192.0;
    for (const auto& event : part.events)
        if (event.message.isPitchWheel())
            setting.wheelSemitones.emplace_back ((uint64_t)std::max<juce::int64> (0, event.sample),
                                                 (event.message.getPitchWheelValue() - wheelCentre) / wheelCentre * instrument.pitchBendRangeSemitones());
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
    // Held by pointer because a TemporaryFile cannot be copied or moved. When the function returns
    // early, the destructors delete what has not been moved into place.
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

// The notes the strings play from a keyboard, their fingering chosen for the
// whole file at once. The keyswitches, and the strum keys and chord shapes of
// strum mode, are no notes of a string.
std::vector<PlannedNote> plannedFingeringOf (const MidiPart& part, const DunmereAudioProcessor& instrument)
{
    std::vector<PlannedNote> notes;
    const auto parameters = instrument.liveParameters().now();
    if (parameters.strumOn || parameters.midiMode != MidiInputMode::keyboard)
        return notes;
    // The false argument leaves out note-ons of velocity 0, which MIDI uses as note-offs.
    for (const auto& event : part.events)
        if (event.message.isNoteOn (false) && !isKeyswitch (event.message.getNoteNumber()))
            notes.push_back ({ (uint64_t)event.sample, event.message.getNoteNumber(), -1 });

    // The strings as the first block will tune them.
    FrettingHand::StringSetups setups {};
    for (int s = 0; s < stringCount; ++s)
        setups[(size_t)s] = { s, describe (parameters.tuning).openNotes[(size_t)s], parameters.capoFret };
    planFingering (notes, setups);
    return notes;
}

RenderResult failure (const juce::String& message)
{
    RenderResult result;
    result.error = message;
    return result;
}

// Room for the WAV header and its chunks, on top of the samples.
constexpr juce::int64 wavHeaderReserveBytes = 64 * 1024;
constexpr double bytesPerMegabyte = 1.0e6;

// The render's length is known before it starts: a file whose events lie
// hours apart, or a tail left too long, is refused instead of filling the disk.
std::optional<juce::String> refusalBeforeRendering (const RenderOptions& options, const MidiPart& part, juce::int64 totalFrames)
{
    // A render lasting exactly the limit goes ahead. The tail counts too: 290 s of music and a 15
    // s tail exceed a limit of 300 s.
    if (const auto seconds = part.lengthSeconds + options.tailSeconds; seconds > options.maxSeconds)
        return "the render would last " + juce::String (seconds, 1) + " s (the last event at " + juce::String (part.lengthSeconds, 1) + " s, then a " +
               juce::String (options.tailSeconds, 1) + " s tail), longer than the limit of " + juce::String (options.maxSeconds, 1) +
               " s; --max-seconds raises it";

    // Computed in doubles so that a huge frame count cannot overflow. 480000 frames of 24-bit
    // stereo need 480000 * 2 * 3 = 2880000 bytes, plus the reserve.
    const auto neededBytes = (double)totalFrames * options.channels * (options.bitsPerSample / 8) + (double)wavHeaderReserveBytes;
    // With an error code the query reports failure instead of throwing. If the free space cannot
    // be found out, the render goes ahead.
    std::error_code unknown;
    const auto space = std::filesystem::space (options.output.getParentDirectory().getFullPathName().toStdString(), unknown);
    if (!unknown && neededBytes > (double)space.available)
        return "the render needs " + juce::String (neededBytes / bytesPerMegabyte, 1) + " MB and " + options.output.getParentDirectory().getFullPathName() +
               " has " + juce::String ((double)space.available / bytesPerMegabyte, 1) + " MB free";
    return std::nullopt;
}
} // namespace

bool readMidiPart (const void* data, size_t size, double sampleRate, MidiPart& part, juce::String& error)
{
    juce::MidiFile file;
    if (!readMidiFileInFileOrder (data, size, file, error))
        return false;

    // barsOf and tempoMapOf are given times in ticks, and the conversion below overwrites the
    // times in place, so a copy is kept.
    const auto fileInTicks = file;
    file.convertTimestampTicksToSeconds();
    // Checked before sampleAt turns times into 64-bit integers, where a value out of range has no
    // defined result. An infinite last timestamp is refused here too.
    if (file.getLastTimestamp() * sampleRate >= longestFrameCount)
    {
        error = "too long to render";
        return false;
    }

    juce::MidiMessageSequence merged;
    for (int t = 0; t < file.getNumTracks(); ++t)
        merged.addSequence (*file.getTrack (t), 0.0);
    merged.sort();

    // Both failures return before this point, so a failed read leaves the caller's part as it was;
    // from here on nothing old is left in it.
    part = {};
    // Taken from the whole file, so a late end-of-track mark or other meta event lengthens the
    // render although it is not sent to the instrument.
    part.lengthSeconds = std::max (0.0, file.getLastTimestamp());
    part.bars = barsOf (fileInTicks, part.lengthSeconds);
    for (const auto& bar : part.bars)
        part.barStarts.push_back (bar.startSeconds);
    part.tempoMap = tempoMapOf (fileInTicks);
    for (const auto* holder : merged)
    {
        const auto& message = holder->message;
        // A NaN time passes the length check, as comparisons with NaN are false, so such events
        // are dropped before the conversion to samples.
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

// Goes from general to specific: state file, then preset, then single settings, so a later step
// overrides an earlier one where they touch the same parameter. When the preset fails, the
// processor already holds the state. An ID without a matching parameter is passed over.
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

    if (options.preset && !applyRenderPreset (processor, *options.preset, error))
        return false;

    // The options hold only known IDs and values within their ranges.
    for (const auto& [id, value] : options.parameterSettings)
        if (auto* parameter = findParameter (processor, id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

RenderResult renderMidiFile (const RenderOptions& options, const std::function<bool (const RenderProgress&)>& progress)
{
    MidiPart part;
    juce::String error;
    if (!readMidiPart (options.input, options.sampleRate, part, error))
        return failure (error);

    // Comes before the free-space query, which asks about this folder.
    if (!options.output.getParentDirectory().isDirectory())
        return failure ("output folder " + options.output.getParentDirectory().getFullPathName() + " does not exist");

    const auto totalFrames = sampleAt (part.lengthSeconds + options.tailSeconds, options.sampleRate);
    if (const auto refusal = refusalBeforeRendering (options, part, totalFrames))
        return failure (*refusal);

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    if (!setBuses (*processor, options.channels))
        return failure ("the instrument refused " + juce::String (options.channels) + " output channels");
    if (!applyStateAndSettings (*processor, options, error))
        return failure (error);

    // Lives next to the target and is deleted by its destructor, so the early returns below leave
    // no half-written WAV behind.
    juce::TemporaryFile temporary (options.output);
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        return failure ("cannot write into " + options.output.getParentDirectory().getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), options.sampleRate, (unsigned int)options.channels, options.bitsPerSample, {}, 0));
    // On failure the writer has not taken the stream, and its unique_ptr still deletes it.
    // Ownership may pass only after this check.
    if (writer == nullptr)
        return failure ("cannot create a " + juce::String (options.bitsPerSample) + "-bit WAV writer");
    stream.release(); // the writer owns the stream now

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
    std::vector<PlannedNote> fingering;
    // Needs the tuning, capo and modes set above, and has to come before the first block. The
    // vector is declared outside this branch, so its data stay alive through the render.
    if (options.planFingering && instrument != nullptr)
    {
        fingering = plannedFingeringOf (part, *instrument);
        instrument->setPlannedFingering (fingering.data(), fingering.size());
    }

    for (juce::int64 start = 0; start < totalFrames; start += options.blockSize)
    {
        const auto length = (int)std::min<juce::int64> (options.blockSize, totalFrames - start);
        // The processor learns the block's length from the buffer, so a short last block needs a
        // shorter buffer. The closing true lets it shrink without a new allocation.
        buffer.setSize (options.channels, length, false, false, true);
        fillBlockMidi (part, nextEvent, start, length, midi);
        songClock.moveTo ((double)start / options.sampleRate);
        processor->processBlock (buffer, midi);
        meter.add (buffer, length);
        if (instrument != nullptr)
            tablature.collect (instrument->placements());

        if (!writer->writeFromAudioSampleBuffer (buffer, 0, length))
            return failure ("writing " + options.output.getFullPathName() + " failed");

        if (progress && !progress ({ start + length, totalFrames, options.sampleRate }))
            return failure ("stopped; no file written");
    }

    // Notes still ringing at the end end with the render.
    if (instrument != nullptr)
    {
        // The recorder has to collect once more afterwards, since the loop's last collection came
        // before these notes were ended.
        instrument->endPlacements ((uint64_t)totalFrames);
        tablature.collect (instrument->placements());
    }
    processor->releaseResources();
    // songClock is destroyed before the processor, which was declared earlier, so the pointer to
    // it is taken back.
    processor->setPlayHead (nullptr);
    // Destroying the writer completes the WAV header and closes the file; moving it before that
    // would put an unfinished file in place.
    writer.reset();

    if ((options.tabFile || options.tabTextFile || options.musicXmlFile) && instrument != nullptr)
    {
        if (!tablature.isComplete())
            return failure ("too many notes at once to write their tablature");
        const auto setting = tablatureSettingOf (*instrument, part, options.sampleRate);
        const auto notes = tablature.notes();
        std::vector<std::pair<juce::File, juce::String>> texts;
        if (options.tabFile)
            texts.emplace_back (*options.tabFile, tablatureCsv (notes, setting));
        if (options.tabTextFile)
            texts.emplace_back (*options.tabTextFile, tablatureText (notes, part.barStarts, setting));
        if (options.musicXmlFile)
            texts.emplace_back (*options.musicXmlFile, musicXmlOf (notes, part.bars, setting));
        if (juce::String failedPath; !writeTexts (texts, failedPath))
            return failure ("cannot write tablature file " + failedPath);
    }

    if (options.saveStateFile)
    {
        // Has to come before the state is read, so that the saved state includes what it writes
        // back.
        if (instrument != nullptr)
            instrument->writeBackKeyswitchChoices();

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        juce::TemporaryFile stateTemporary (*options.saveStateFile);
        if (!stateTemporary.getFile().replaceWithData (state.getData(), state.getSize()) || !stateTemporary.overwriteTargetFileWithTemporary())
            return failure ("cannot write state file " + options.saveStateFile->getFullPathName());
    }

    // Last of all, so a failure with the tablature or state file leaves the target WAV untouched.
    if (!temporary.overwriteTargetFileWithTemporary())
        return failure ("cannot move the render into " + options.output.getFullPathName());

    RenderResult result;
    result.ok = true;
    result.framesWritten = totalFrames;
    result.levels = meter.finish();
    return result;
}
} // namespace dunmere
