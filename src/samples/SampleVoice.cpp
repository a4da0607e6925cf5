#include "SampleVoice.h"
#include "RiffChunks.h"
#include "SampleLibrary.h"

#include <optional>

#if !JUCE_WINDOWS
#include <sys/mman.h>
#endif

namespace dunmere
{
namespace
{
constexpr std::size_t smallestWavFileSize = 44;
constexpr std::uint64_t smallestFmtBodySize = 16;
constexpr int bytesPerFrame = 3; // mono, 24 bits
constexpr std::uint64_t fewestFrames = 2;
constexpr float fullScale24Bit = 1.0f / 8388608.0f; // 2^-23

// What the "fmt " chunk declares; a later "fmt " chunk replaces an earlier one.
struct DeclaredFormat
{
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int bitsPerSample = 0;
};

bool isPlayableFormat (const DeclaredFormat& format) { return format.channels == 1 && format.bitsPerSample == 24 && format.sampleRate != 0; }
} // namespace

bool SampleVoice::open (const juce::File& file, double hostSampleRate)
{
    data = nullptr;
    frameCount = 0;
    mappedFile.reset();

    // Opening a pipe would wait for a writer, and a device can map without end.
    if (!isRegularFile (file))
        return false;

    mappedFile = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly, false);
#if !JUCE_WINDOWS
    // The framework asks for sequential read-ahead, with which reading the
    // header can bring in the whole file: a library of thousands would be read
    // in full when it is opened. Pages are read as they are asked for instead.
    if (mappedFile->getData() != nullptr)
        madvise (mappedFile->getData(), mappedFile->getSize(), MADV_RANDOM);
#endif

    const auto* bytes = static_cast<const std::uint8_t*> (mappedFile->getData());
    const auto size = mappedFile->getSize();

    if (bytes == nullptr || size < smallestWavFileSize || !riff::isRiffWave (bytes, size))
        return false;

    DeclaredFormat format;
    std::optional<riff::Chunk> dataChunk;

    riff::walkChunks (bytes,
                      size,
                      [&] (const riff::Chunk& chunk)
                      {
                          if (chunk.is ("fmt ") && chunk.bodySize >= smallestFmtBodySize)
                          {
                              format.channels = riff::readUInt16 (chunk.body + 2);
                              format.sampleRate = riff::readUInt32 (chunk.body + 4);
                              format.bitsPerSample = riff::readUInt16 (chunk.body + 14);
                          }
                          else if (chunk.is ("data"))
                          {
                              dataChunk = chunk; // playback starts at the first "data" chunk
                              return false;
                          }
                          return true;
                      });

    if (!dataChunk || dataChunk->bodySize == 0 || !isPlayableFormat (format))
        return false;

    const auto frames = dataChunk->bodySize / bytesPerFrame;
    if (frames < fewestFrames)
        return false;

    data = dataChunk->body;
    frameCount = frames;
    position = 0.0;
    recordedSampleRate = (double)format.sampleRate;
    increment = recordedSampleRate / hostSampleRate;
    return true;
}

void SampleVoice::playFrom (const SampleVoice& recording, double hostSampleRate)
{
    data = recording.data;
    frameCount = recording.frameCount;
    recordedSampleRate = recording.recordedSampleRate;
    position = 0.0;
    increment = recordedSampleRate / hostSampleRate;
}

void SampleVoice::stop()
{
    data = nullptr;
    frameCount = 0;
    position = 0.0;
}

float SampleVoice::frameValue (std::uint64_t frame) const
{
    const auto* bytes = data + frame * bytesPerFrame;
    const auto value = (std::int32_t) ((std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t) (std::int8_t)bytes[2] << 16));
    return (float)value * fullScale24Bit;
}

bool SampleVoice::hasEnded() const { return position >= (double)frameCount - 1.0; }

float SampleVoice::renderNextSample()
{
    if (data == nullptr || hasEnded())
        return 0.0f;

    const auto index = (std::uint64_t)position;
    const auto fraction = (float)(position - (double)index);
    const auto a = frameValue (index);
    const auto b = frameValue (index + 1);
    position += increment;
    return a + (b - a) * fraction;
}
} // namespace dunmere
