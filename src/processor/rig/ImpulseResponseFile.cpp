/*
 * Loads a WAV file whole into memory, decodes it to floats and hands the samples over only once
 * every check has passed. The checks run from cheap to costly, and the first that fails ends the
 * read with a message that starts with the file's name.
 */
#include "processor/rig/ImpulseResponseFile.h"

#include "samples/RiffChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace dunmere
{
namespace
{
constexpr juce::int64 largestFileBytes = 64 * 1024 * 1024;
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 384000.0;
constexpr double longestSeconds = 10.0;

juce::Result refuse (const juce::File& file, const juce::String& why) { return juce::Result::fail (file.getFileName() + ": " + why); }
} // namespace

juce::Result readImpulseResponseFile (const juce::File& file, ImpulseResponse& response)
{
    if (!file.existsAsFile())
        return refuse (file, "no such file");
    // Checked before loading, so that an oversized file never takes up memory.
    if (file.getSize() > largestFileBytes)
        return refuse (file, "too large for an impulse response");

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return refuse (file, "could not be read");
    if (!riff::isRiffWave (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
        return refuse (file, "not a WAV file");

    juce::WavAudioFormat wav;
    // The stream reads straight from bytes without a copy, so bytes must outlive the reader; the
    // reader owns the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    if (reader == nullptr)
        return refuse (file, "not a WAV file this program can decode");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return refuse (file, "has " + juce::String (reader->numChannels) + " channels; an impulse response is mono or stereo");
    // Written as a negated range so that a NaN rate is refused too.
    if (!(reader->sampleRate >= lowestRate && reader->sampleRate <= highestRate))
        return refuse (file, "has a sample rate of " + juce::String (reader->sampleRate) + " Hz, outside 8 to 384 kHz");
    if (reader->lengthInSamples < 1)
        return refuse (file, "holds no samples");
    // With the rate already bounded, this caps the length at 3,840,000 samples, so the casts to
    // int below cannot overflow.
    if ((double)reader->lengthInSamples > longestSeconds * reader->sampleRate)
        return refuse (file, "is longer than ten seconds");

    const auto channels = (int)reader->numChannels;
    const auto length = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> samples (channels, length);
    if (!reader->read (&samples, 0, length, 0, true, channels > 1))
        return refuse (file, "is cut short");

    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto x = samples.getSample (c, i);
            // Has to come before the peak: std::max (peak, NaN) returns peak, so a NaN would pass
            // unnoticed.
            if (!std::isfinite (x))
                return refuse (file, "holds samples that are not numbers");
            peak = std::max (peak, std::abs (x));
        }
    if (!(peak > 0.0f))
        return refuse (file, "is silent");

    response.samples = std::move (samples);
    response.sampleRate = reader->sampleRate;
    return juce::Result::ok();
}
} // namespace dunmere
