#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dunmere
{
// Reading RIFF/WAVE containers straight from bytes in memory. Every field is
// read only after its offset has been checked against the buffer's size, so
// a file that lies about its chunk sizes cannot make a reader leave it.
namespace riff
{
inline constexpr std::size_t firstChunkOffset = 12;
inline constexpr std::size_t chunkHeaderSize = 8;

inline std::uint16_t readUInt16 (const std::uint8_t* bytes) { return (std::uint16_t) (bytes[0] | (bytes[1] << 8)); }

inline std::uint32_t readUInt32 (const std::uint8_t* bytes)
{
    return (std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t)bytes[2] << 16) | ((std::uint32_t)bytes[3] << 24);
}

inline bool hasId (const std::uint8_t* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

// "RIFF" at offset 0 and "WAVE" at offset 8; the RIFF size field is ignored.
inline bool isRiffWave (const std::uint8_t* bytes, std::size_t size) { return size >= firstChunkOffset && hasId (bytes, "RIFF") && hasId (bytes + 8, "WAVE"); }

struct Chunk
{
    const std::uint8_t* id = nullptr;
    const std::uint8_t* body = nullptr;
    std::uint64_t bodySize = 0;

    bool is (const char* chunkId) const { return hasId (id, chunkId); }
};

enum class WalkResult
{
    endOfChunks, // every chunk was visited
    stopped,     // the visitor asked to stop
    truncated    // a chunk's body would end beyond the buffer
};

// Visits the chunks from offset 12 on, in file order. A chunk whose size is
// odd is followed by one pad byte. The walk goes on while a whole chunk
// header fits; visit returns false to stop early.
template <typename Visit>
WalkResult walkChunks (const std::uint8_t* bytes, std::size_t size, Visit&& visit)
{
    const auto total = (std::uint64_t)size;
    std::uint64_t header = firstChunkOffset;

    while (header + chunkHeaderSize <= total)
    {
        const auto bodySize = (std::uint64_t)readUInt32 (bytes + header + 4);
        const auto bodyStart = header + chunkHeaderSize;

        if (bodyStart + bodySize > total)
            return WalkResult::truncated;

        if (!visit (Chunk { bytes + header, bytes + bodyStart, bodySize }))
            return WalkResult::stopped;

        header = bodyStart + bodySize + (bodySize & 1);
    }

    return WalkResult::endOfChunks;
}
} // namespace riff
} // namespace dunmere
