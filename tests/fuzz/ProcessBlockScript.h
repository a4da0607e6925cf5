#pragma once

// The byte form of a playing script for the block-callback fuzz target, read
// front to back. The seed generator writes it with ScriptWriter; the target
// reads it with ScriptReader, which turns any bytes into some script.
//
//   header:    rate index, channel byte (odd: mono), prepared block size (16-bit)
//   then ops:  opcode byte, modulo the number of ops
//     block:     size (16-bit, modulo 4097), event count (modulo 13), and per
//                event a length byte (1 + modulo 3), the bytes, and a position
//                (16-bit, folded into -16 .. size + 16)
//     parameter: parameter index (modulo 9), then either a normalised value
//                (even kind byte, 16-bit / 65535) or the raw bits of any float
//     keyboard:  channel (1 + modulo 16), note (modulo 128), velocity (0: key up)
//     message:   even: the keyswitch write-back; odd: the articulation grid
//                with index (byte >> 1) modulo 11, minus 1
#include <cstdint>
#include <cstring>
#include <vector>

namespace dunmere
{
namespace script
{
inline constexpr double sampleRates[] { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0 };
inline constexpr int rateCount = (int)(sizeof (sampleRates) / sizeof (sampleRates[0]));
inline constexpr int maxBlockSize = 4096;
inline constexpr int maxEventsPerBlock = 12;
inline constexpr int maxEventBytes = 3;
inline constexpr int positionSpill = 16; // how far an event may lie outside its block
inline constexpr int parameterCount = 9;
inline constexpr int articulationGridSpan = 11;

enum Op : std::uint8_t
{
    block,
    parameter,
    keyboard,
    message,
    opCount
};

class ScriptReader
{
public:
    ScriptReader (const std::uint8_t* bytes, std::size_t size) :
        data (bytes),
        end (bytes + size)
    {
    }

    bool exhausted() const { return data >= end; }

    std::uint8_t byte() { return exhausted() ? 0 : *data++; }

    std::uint16_t word()
    {
        const auto low = byte();
        return (std::uint16_t) (low | (byte() << 8));
    }

    float rawFloat()
    {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8)
            bits |= (std::uint32_t)byte() << shift;
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    std::vector<std::uint8_t> bytes (int count)
    {
        std::vector<std::uint8_t> result;
        while (count-- > 0 && !exhausted())
            result.push_back (byte());
        return result;
    }

private:
    const std::uint8_t* data;
    const std::uint8_t* end;
};

struct Event
{
    std::vector<std::uint8_t> bytes;
    int position = 0;
};

class ScriptWriter
{
public:
    ScriptWriter (int rateIndex, bool mono, int preparedBlockSize)
    {
        put (rateIndex);
        put (mono ? 1 : 0);
        putWord (preparedBlockSize);
    }

    ScriptWriter& render (int size, const std::vector<Event>& events = {})
    {
        put (Op::block);
        putWord (size);
        put ((int)events.size());
        for (const auto& event : events)
        {
            put ((int)event.bytes.size() - 1);
            bytes.insert (bytes.end(), event.bytes.begin(), event.bytes.end());
            putWord (event.position + positionSpill);
        }
        return *this;
    }

    ScriptWriter& setNormalised (int parameterIndex, float normalised)
    {
        put (Op::parameter);
        put (parameterIndex);
        put (0);
        putWord ((int)(normalised * 65535.0f + 0.5f));
        return *this;
    }

    ScriptWriter& setRawBits (int parameterIndex, float value)
    {
        put (Op::parameter);
        put (parameterIndex);
        put (1);
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        for (int shift = 0; shift < 32; shift += 8)
            put ((int)((bits >> shift) & 0xff));
        return *this;
    }

    ScriptWriter& key (int channel, int note, int velocity)
    {
        put (Op::keyboard);
        put (channel - 1);
        put (note);
        put (velocity);
        return *this;
    }

    ScriptWriter& writeBack()
    {
        put (Op::message);
        put (0);
        return *this;
    }

    ScriptWriter& selectArticulation (int index)
    {
        put (Op::message);
        put (((index + 1) << 1) | 1);
        return *this;
    }

    std::vector<std::uint8_t> bytes;

private:
    void put (int value) { bytes.push_back ((std::uint8_t)value); }

    void putWord (int value)
    {
        put (value & 0xff);
        put ((value >> 8) & 0xff);
    }
};

// The position byte pair folded into the block, spill included: positions
// written by ScriptWriter come back unchanged.
inline int foldPosition (std::uint16_t raw, int blockSize)
{
    const auto span = blockSize + 2 * positionSpill + 1;
    return (int)(raw % (unsigned)span) - positionSpill;
}
} // namespace script
} // namespace dunmere
