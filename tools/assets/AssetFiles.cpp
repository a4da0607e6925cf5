/*
 * Builds PNG and WAV files in memory and writes finished blocks to disk. The encoders only return
 * bytes, and a caller passes these to writeFile, which replaces the target in one step. PNG
 * numbers are big-endian and need the helpers here, while the WAV header relies on the stream's
 * little-endian writes.
 */
#include "AssetFiles.h"

#include <zlib.h>

namespace dunmere
{
namespace
{
constexpr std::uint32_t pixelsPerMetreAt72Dpi = 2835; // 72 / 0.0254, rounded
constexpr std::uint8_t unitIsMetre = 1;
constexpr size_t pngSignatureSize = 8;
constexpr size_t chunkFrameSize = 12; // length, type and CRC around the body

// Sends the highest byte first: 2835 is written as 00 00 0B 13.
void appendBigEndian32 (juce::MemoryOutputStream& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.writeByte ((char)((value >> shift) & 0xff));
}

// Does no range check, so the block must hold at least four bytes from the offset on.
std::uint32_t readBigEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return ((std::uint32_t)bytes[0] << 24) | ((std::uint32_t)bytes[1] << 16) | ((std::uint32_t)bytes[2] << 8) | bytes[3];
}

juce::MemoryBlock physicalSizeChunk()
{
    juce::MemoryOutputStream typeAndBody;
    typeAndBody.write ("pHYs", 4);
    appendBigEndian32 (typeAndBody, pixelsPerMetreAt72Dpi);
    appendBigEndian32 (typeAndBody, pixelsPerMetreAt72Dpi);
    typeAndBody.writeByte ((char)unitIsMetre);

    // A PNG chunk's CRC covers its type and body but not its length, which is why those two are
    // assembled first.
    const auto crc = (std::uint32_t)crc32 (0, static_cast<const Bytef*> (typeAndBody.getData()), (uInt)typeAndBody.getDataSize());

    juce::MemoryOutputStream chunk;
    // The length counts the body alone: 13 bytes less the 4 of the type make 9.
    appendBigEndian32 (chunk, (std::uint32_t)typeAndBody.getDataSize() - 4);
    chunk.write (typeAndBody.getData(), typeAndBody.getDataSize());
    appendBigEndian32 (chunk, crc);
    return chunk.getMemoryBlock();
}
} // namespace

namespace assetfiles
{
juce::MemoryBlock encodePng (const juce::Image& image, bool withPhysicalSize)
{
    // The framework's writer gives RGBA for an ARGB image, opaque or not, but
    // has no way to state a resolution: the pHYs chunk is spliced in after IHDR.
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image.convertedToFormat (juce::Image::ARGB), out);
    auto png = out.getMemoryBlock();

    if (!withPhysicalSize)
        return png;

    // The signature is followed directly by IHDR, whose first field is its body length. With the
    // standard 13 bytes the insertion point is 8 + 12 + 13 = 33, ahead of the image data, where
    // pHYs has to stand.
    const auto afterHeader = pngSignatureSize + chunkFrameSize + readBigEndian32 (png, pngSignatureSize);
    const auto chunk = physicalSizeChunk();
    png.insert (chunk.getData(), chunk.getSize(), afterHeader);
    return png;
}

juce::MemoryBlock encodeWav16 (const juce::AudioBuffer<float>& audio, int sampleRate)
{
    const auto channels = audio.getNumChannels();
    const auto frames = audio.getNumSamples();
    const auto blockAlign = channels * 2;
    const auto dataSize = frames * blockAlign;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // Counts everything after this field. One second of stereo at 48000 Hz has 192000 data bytes,
    // so 192036 is written.
    out.writeInt (4 + 8 + 16 + 8 + dataSize);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // integer PCM
    out.writeShort ((short)channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * blockAlign);
    out.writeShort ((short)blockAlign);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (dataSize);

    // Channels are interleaved frame by frame. A sample of 1.0 scales to 32768, one above the
    // 16-bit range, and is limited to 32767; -1.0 fits exactly.
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            out.writeShort ((short)juce::jlimit (-32768, 32767, (int)std::lround (audio.getSample (channel, frame) * 32768.0f)));

    return out.getMemoryBlock();
}

bool writeFile (const juce::File& target, const juce::MemoryBlock& contents)
{
    // The target is replaced only after the temporary file has been written in full, so a failed
    // write leaves an existing asset as it was.
    juce::TemporaryFile temporary (target);
    return temporary.getFile().replaceWithData (contents.getData(), contents.getSize()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace assetfiles
} // namespace dunmere
