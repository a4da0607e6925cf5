#include "MidiFileReader.h"

#include <optional>
#include <vector>

namespace dunmere
{
namespace
{
// Ticks per quarter note, or SMPTE frames per second and ticks per frame;
// the framework reads a zero as it stands, which turns every time into an
// infinity or a NaN (or, for zero ticks per quarter note, leaves ticks as seconds).
bool hasUsableTimeDivision (const juce::MidiFile& file)
{
    const auto division = file.getTimeFormat();
    constexpr int smpteTicksPerFrameMask = 0xff;
    return division > 0 || (division < 0 && (division & smpteTicksPerFrameMask) > 0);
}

constexpr juce::uint8 systemExclusiveStatus = 0xf0;
constexpr juce::uint8 systemExclusiveEscapeStatus = 0xf7;

// A system-exclusive packet in a track: its status, its length as a
// variable-length quantity, then that many bytes.
struct SystemExclusivePacket
{
    int lengthBytes = 0;
    int dataBytes = 0;
    int totalBytes() const { return 1 + lengthBytes + dataBytes; }
};

std::optional<SystemExclusivePacket> readSystemExclusivePacket (const juce::uint8* data, int size)
{
    const auto length = juce::MidiMessage::readVariableLengthValue (data + 1, size - 1);
    if (!length.isValid() || length.value > size - 1 - length.bytesUsed)
        return std::nullopt;
    return SystemExclusivePacket { length.bytesUsed, length.value };
}

// One track, event by event in file order, the way the framework reads one
// (its message parser, running status included), except for the
// system-exclusive packets. An F0 packet is a message (or the first part of
// one, when it does not end with F7); an F7 packet continues a message or
// carries bytes to be sent as they are. This instrument has no use for
// either: an F0 packet reaches it as the message it holds, an F7 packet not
// at all, and both keep the time of every event after them.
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

        if (*data == systemExclusiveStatus || *data == systemExclusiveEscapeStatus)
        {
            const auto packet = readSystemExclusivePacket (data, size);
            if (!packet)
                break;
            if (*data == systemExclusiveStatus)
            {
                std::vector<juce::uint8> message { systemExclusiveStatus };
                const auto* packetData = data + 1 + packet->lengthBytes;
                message.insert (message.end(), packetData, packetData + packet->dataBytes);
                track.addEvent (juce::MidiMessage (message.data(), (int)message.size(), tick));
            }
            data += packet->totalBytes();
            size -= packet->totalBytes();
            continue;
        }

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
} // namespace

bool readMidiFileInFileOrder (const void* data, size_t size, juce::MidiFile& file, juce::String& error)
{
    juce::MemoryInputStream stream (data, size, false);
    if (!file.readFrom (stream, false) || !hasUsableTimeDivision (file))
    {
        error = "not a Standard MIDI File";
        return false;
    }
    readTracksInFileOrder (static_cast<const juce::uint8*> (data), size, file);
    return true;
}
} // namespace dunmere
