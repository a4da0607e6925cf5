/*
 * Runs a recorded direct input through the rig in fixed chunks and writes what comes out, tail
 * included, to a WAV file. The arguments are parsed into ReampOptions first, then the recording is
 * opened and vetted, and the rig is set up at the recording's own sample rate, so nothing is
 * resampled here. Each chunk is read, mixed to mono, processed and handed to the writer in turn.
 * The samples go to a temporary file that replaces the target after the last chunk, so a failure
 * before that leaves an existing output as it was.
 */
#include "Reamp.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"
#include "processor/rig/Rig.h"
#include "samples/RiffChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int badInputExitCode = 2;
constexpr int writeFailedExitCode = 1;
// The rig is prepared for this many frames and the buffers hold as many, so no call to process may
// ask for more.
constexpr int chunkFrames = 4096;
// The error texts below spell these limits out in words, so a changed limit needs its message
// changed too.
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 384000.0;
constexpr double longestSeconds = 4.0 * 3600.0;
constexpr int outputBits = 32;

// The message for a refused tempo repeats these two numbers.
constexpr float lowestTempoBpm = 20.0f;
constexpr float highestTempoBpm = 400.0f;
constexpr const char* tempoSetting = "tempo";           // the synced delay's tempo: no host gives one here
constexpr const char* userResponseSetting = "cab_file"; // a WAV impulse response instead of a built-in cabinet

// The parameter table's rig rows, read as the instrument reads them; the
// master switch plays no part, the rig being all there is here.
bool isRigSetting (const juce::String& name)
{
    // The ids are C strings, but the comparison is of text, not pointers, because name is a
    // juce::String.
    return std::any_of (std::begin (ParameterIds::rigControls),
                        std::end (ParameterIds::rigControls),
                        [&name] (const char* id) { return name == id && name != ParameterIds::rig; });
}

struct ReampOptions
{
    juce::File input, output;
    ParameterSnapshot settings; // the rig's settings and cabinet, as the block loop reads them
    // When set, this wins over settings.cabinet, wherever the two stood on the command line.
    std::optional<juce::File> userImpulseResponse;
};

// Fills options from args, where args[0] is the --reamp word itself and the settings start at
// args[3]. It stops at the first bad argument, leaving options partly filled, so the caller must
// check the result before using them.
juce::Result parse (const juce::StringArray& args, ReampOptions& options)
{
    if (args.size() < 3)
        return juce::Result::fail (reampUsage);
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);

    for (int i = 3; i < args.size(); ++i)
    {
        // A --set needs a following argument with an equals sign in it; a stray word, or --set in
        // last place, gets the usage text.
        if (args[i] != "--set" || i + 1 >= args.size() || !args[i + 1].containsChar ('='))
            return juce::Result::fail (reampUsage);
        const auto setting = args[++i];
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false);
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false);

        if (name == userResponseSetting)
        {
            // A relative path is taken from the working directory and an absolute one is kept. The
            // file itself is opened later, by the cabinet.
            options.userImpulseResponse = juce::File::getCurrentWorkingDirectory().getChildFile (text);
            continue;
        }
        if (!text.containsOnly ("0123456789.-+eE") || text.isEmpty())
            return juce::Result::fail ("--set " + name + ": " + text + " is not a number");
        const auto value = text.getFloatValue();
        if (name == tempoSetting)
        {
            // Asking for "not inside" rather than "outside" makes NaN fail as well, since each
            // comparison with NaN is false. The range checks below take the same form.
            if (!(value >= lowestTempoBpm && value <= highestTempoBpm))
                return juce::Result::fail ("--set tempo: " + text + " is outside 20 to 400 beats per minute");
            options.settings.rig.tempoBpm = value;
            continue;
        }
        // Names outside the rig's controls never reach the table lookup, so another parameter of
        // the instrument is reported as unknown here.
        const auto* row = isRigSetting (name) ? findParameterRow (name.toStdString()) : nullptr;
        if (row == nullptr)
            return juce::Result::fail ("--set: no rig setting named " + name);
        const auto whole = row->kind != ParameterKind::real;
        // The cabinet is checked before the general range test because its top value is refused
        // here, while that test would let it through. A fraction is refused too: 2.5 has the floor
        // 2, which is less than 2.5.
        if (name == ParameterIds::cabinet && (!(value >= row->start && value < row->end) || std::floor (value) < value))
            return juce::Result::fail ("--set cab: 0 to " + juce::String (Cabinet::builtInCount - 1) + " for a built-in cabinet, " +
                                       juce::String (Cabinet::offChoice) + " for none, or name the file with --set cab_file=FILE");
        if (!(value >= row->start && value <= row->end) || (whole && std::floor (value) < value))
            return juce::Result::fail ("--set " + name + ": " + text + " is outside " + juce::String (describeValues (*row)));
        // The row stores the value in its own field of the snapshot, so no list of settings is
        // needed here.
        row->read (value, options.settings);
    }
    return juce::Result::ok();
}

// The one path by which a direct input comes in: a readable mono or stereo
// WAV at a usable rate and length.
juce::Result openDirectInput (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail (file.getFullPathName() + ": cannot be read");
    // The first bytes are checked before the decoder sees the stream, which must then be rewound,
    // as the decoder expects to start at the top of the file.
    std::uint8_t header[riff::firstChunkOffset] {};
    if (stream->read (header, (int)sizeof (header)) != (int)sizeof (header) || !riff::isRiffWave (header, sizeof (header)))
        return juce::Result::fail (file.getFullPathName() + ": not a WAV file");
    stream->setPosition (0);

    juce::WavAudioFormat wav;
    // The reader takes over the stream. With true as the second argument the stream is deleted
    // even when no reader can be made, so releasing it here does not leak.
    reader.reset (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return juce::Result::fail (file.getFullPathName() + ": not a WAV file this program can decode");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail (file.getFullPathName() + ": " + juce::String (reader->numChannels) + " channels; a direct input is mono or stereo");
    if (!(reader->sampleRate >= lowestRate && reader->sampleRate <= highestRate))
        return juce::Result::fail (file.getFullPathName() + ": a sample rate of " + juce::String (reader->sampleRate) + " Hz, outside 8 to 384 kHz");
    // The limit in frames grows with the rate: at 48000 Hz four hours are 691200000 frames.
    if (reader->lengthInSamples < 1 || (double)reader->lengthInSamples > longestSeconds * reader->sampleRate)
        return juce::Result::fail (file.getFullPathName() + ": no samples, or longer than four hours");
    return juce::Result::ok();
}
} // namespace

// The word counts only in first place; anywhere else it does not select this command.
bool isReampCommand (const juce::StringArray& args) { return !args.isEmpty() && args[0] == "--reamp"; }

int runReamp (const juce::StringArray& args)
{
    ReampOptions options;
    if (const auto parsed = parse (args, options); parsed.failed())
    {
        std::fprintf (stderr, "dunmere-render: %s\n", parsed.getErrorMessage().toRawUTF8());
        return badInputExitCode;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (const auto opened = openDirectInput (options.input, reader); opened.failed())
    {
        std::fprintf (stderr, "dunmere-render: %s\n", opened.getErrorMessage().toRawUTF8());
        return badInputExitCode;
    }

    // The cabinet is chosen before prepare, and a user file that fails to load ends the run before
    // any output is touched.
    Rig rig;
    if (options.userImpulseResponse)
    {
        if (const auto loaded = rig.cabinet().chooseUserFile (*options.userImpulseResponse); loaded.failed())
        {
            std::fprintf (stderr, "dunmere-render: %s\n", loaded.getErrorMessage().toRawUTF8());
            return badInputExitCode;
        }
    }
    else if (options.settings.cabinet == Cabinet::offChoice)
        rig.cabinet().chooseOff();
    else
        rig.cabinet().chooseBuiltIn (options.settings.cabinet);

    const auto rate = reader->sampleRate;
    rig.prepare (rate, chunkFrames); // builds the chosen cabinet's engine before the first run
    rig.setSettings (options.settings.rig);

    // Declared before the stream and the writer, so on an early return those are destroyed first
    // and the file is closed by the time the temporary is deleted.
    juce::TemporaryFile temporary (options.output);
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
    {
        std::fprintf (stderr, "dunmere-render: cannot write into %s\n", options.output.getParentDirectory().getFullPathName().toRawUTF8());
        return writeFailedExitCode;
    }
    juce::WavAudioFormat wav;
    // The writer takes the stream over only when it is created, so the unique_ptr keeps it until
    // the null check has passed. Releasing earlier would leak it on failure.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, outputBits, {}, 0));
    if (writer == nullptr)
        return writeFailedExitCode;
    stream.release(); // the writer owns the stream now

    const auto inputFrames = reader->lengthInSamples;
    // The tail is rounded up to whole frames. A tail of 0.5 seconds at 44100 Hz adds 22050 frames.
    const auto totalFrames = inputFrames + (juce::int64)std::ceil (rig.tailSeconds() * rate);
    juce::AudioBuffer<float> in ((int)reader->numChannels, chunkFrames);
    juce::AudioBuffer<float> out (2, chunkFrames);
    std::vector<float> mono ((size_t)chunkFrames);
    float peak = 0.0f;

    for (juce::int64 start = 0; start < totalFrames; start += chunkFrames)
    {
        const auto frames = (int)std::min<juce::int64> (chunkFrames, totalFrames - start);
        // Clearing first turns whatever the read does not fill into silence, which lets the rig
        // ring out. With 5000 input frames and 9000 in total, the second chunk reads 904 frames
        // and leaves 3192 silent, and the third has 808 frames and reads nothing.
        in.clear();
        if (start < inputFrames && !reader->read (&in, 0, (int)std::min<juce::int64> (frames, inputFrames - start), start, true, in.getNumChannels() > 1))
        {
            std::fprintf (stderr, "dunmere-render: %s: cut short\n", options.input.getFullPathName().toRawUTF8());
            return badInputExitCode;
        }
        for (int i = 0; i < frames; ++i)
            mono[(size_t)i] = in.getNumChannels() > 1 ? 0.5f * (in.getSample (0, i) + in.getSample (1, i)) : in.getSample (0, i);

        rig.process (mono.data(), out.getWritePointer (0), out.getWritePointer (1), frames);
        // Only the frames just processed are measured, since a short last chunk leaves older
        // samples behind it in the buffer.
        peak = std::max (peak, out.getMagnitude (0, frames));
        if (!writer->writeFromAudioSampleBuffer (out, 0, frames))
            return writeFailedExitCode;
    }
    // Destroying the writer finishes the WAV header and closes the file, which must happen before
    // the file is moved over the target.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        std::fprintf (stderr, "dunmere-render: could not write %s\n", options.output.getFullPathName().toRawUTF8());
        return writeFailedExitCode;
    }
    // The latency is reported, not removed: the output starts with the rig's first frame. A peak
    // of 0.5 prints as -6.02, and silence as -999, because the logarithm of zero is not finite.
    std::printf ("frames written: %lld\nlatency: %d frames\npeak: %.2f dBFS\n",
                 (long long)totalFrames,
                 rig.latencySamples(),
                 peak > 0.0f ? 20.0 * std::log10 ((double)peak) : -999.0);
    return 0;
}
} // namespace dunmere
