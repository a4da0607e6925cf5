#pragma once

// Small WAV files built byte by byte, so each test can say exactly which
// chunk is odd, missing, truncated or lying about its size.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dunmere
{
namespace wavfixtures
{
using Bytes = std::vector<std::uint8_t>;

inline void appendUInt16 (Bytes& bytes, std::uint32_t value)
{
    bytes.push_back ((std::uint8_t) (value & 0xff));
    bytes.push_back ((std::uint8_t) ((value >> 8) & 0xff));
}

inline void appendUInt32 (Bytes& bytes, std::uint32_t value)
{
    appendUInt16 (bytes, value & 0xffff);
    appendUInt16 (bytes, value >> 16);
}

// Byte by byte: GCC 12 warns of an overflow that cannot happen when four
// bytes are inserted into an empty vector at once.
inline void appendId (Bytes& bytes, const char* id)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((std::uint8_t)id[i]);
}

// A chunk whose size field may differ from its body (a lying or truncated chunk).
inline Bytes chunkWithSizeField (const char* id, std::uint32_t sizeField, const Bytes& body)
{
    Bytes chunk;
    appendId (chunk, id);
    appendUInt32 (chunk, sizeField);
    chunk.insert (chunk.end(), body.begin(), body.end());
    return chunk;
}

// A chunk with its real size, followed by a pad byte when that size is odd.
inline Bytes chunk (const char* id, const Bytes& body)
{
    auto result = chunkWithSizeField (id, (std::uint32_t)body.size(), body);
    if ((body.size() & 1) != 0)
        result.push_back (0);
    return result;
}

struct Format
{
    std::uint32_t formatTag = 1;
    std::uint32_t channels = 1;
    std::uint32_t sampleRate = 44100;
    std::uint32_t bitsPerSample = 24;
    std::uint32_t blockAlign = 0; // 0: channels x bytes per sample
};

inline Bytes fmtBody (const Format& format)
{
    const auto blockAlign = format.blockAlign != 0 ? format.blockAlign : format.channels * (format.bitsPerSample / 8);
    Bytes body;
    appendUInt16 (body, format.formatTag);
    appendUInt16 (body, format.channels);
    appendUInt32 (body, format.sampleRate);
    appendUInt32 (body, format.sampleRate * blockAlign);
    appendUInt16 (body, blockAlign);
    appendUInt16 (body, format.bitsPerSample);
    return body;
}

// A 40-byte extensible "fmt " body: the format tag 0xFFFE with the PCM sub-format.
inline Bytes extensibleFmtBody (const Format& format)
{
    auto body = fmtBody ({ 0xfffe, format.channels, format.sampleRate, format.bitsPerSample });
    appendUInt16 (body, 22);
    appendUInt16 (body, format.bitsPerSample);
    appendUInt32 (body, 4); // front centre
    const std::uint8_t pcmSubFormat[] { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    body.insert (body.end(), std::begin (pcmSubFormat), std::end (pcmSubFormat));
    return body;
}

inline Bytes samples24 (const std::vector<std::int32_t>& values)
{
    Bytes body;
    for (auto v : values)
    {
        const auto u = (std::uint32_t)v;
        body.push_back ((std::uint8_t) (u & 0xff));
        body.push_back ((std::uint8_t) ((u >> 8) & 0xff));
        body.push_back ((std::uint8_t) ((u >> 16) & 0xff));
    }
    return body;
}

inline Bytes samples16 (const std::vector<std::int16_t>& values)
{
    Bytes body;
    for (auto v : values)
        appendUInt16 (body, (std::uint16_t)v);
    return body;
}

inline Bytes riffWave (std::initializer_list<Bytes> chunks)
{
    Bytes file;
    appendId (file, "RIFF");
    appendUInt32 (file, 0); // filled in below
    appendId (file, "WAVE");
    for (const auto& c : chunks)
        file.insert (file.end(), c.begin(), c.end());

    const auto riffSize = (std::uint32_t) (file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[(size_t)(4 + i)] = (std::uint8_t) ((riffSize >> (8 * i)) & 0xff);
    return file;
}

// A mono 24-bit file at the given rate holding these sample values.
inline Bytes mono24 (const std::vector<std::int32_t>& values, std::uint32_t sampleRate = 44100)
{
    return riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, sampleRate, 24 })), chunk ("data", samples24 (values)) });
}

inline bool writeFile (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.data(), bytes.size());
}

// A fresh folder under the system's temporary folder, deleted with the object.
class TemporaryFolder
{
public:
    // A random name: tests run in parallel processes, which must never share a folder.
    TemporaryFolder() :
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmere-samples-test-" + juce::Uuid().toDashedString()))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File child (const juce::String& path) const { return folder.getChildFile (path); }

private:
    juce::File folder;
};
} // namespace wavfixtures
} // namespace dunmere
