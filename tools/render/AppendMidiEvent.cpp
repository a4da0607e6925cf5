#include "AppendMidiEvent.h"

#include <cstring>
#include <limits>

namespace dunmere
{
namespace
{
// The length the framework's buffer gives a message: a system-exclusive one
// ends at its first F7, a meta event at its own length, others at the length
// their status implies, none beyond the bytes there are.
int storedLength (const juce::uint8* data, int size)
{
    const auto status = data[0];
    if (status == 0xf0 || status == 0xf7)
    {
        int length = 1;
        while (length < size)
            if (data[length++] == 0xf7)
                break;
        return length;
    }
    if (status == 0xff)
    {
        if (size == 1)
            return 1;
        const auto length = juce::MidiMessage::readVariableLengthValue (data + 1, size - 1);
        return std::min (size, length.value + 2 + length.bytesUsed);
    }
    if (status >= 0x80)
        return std::min (size, juce::MidiMessage::getMessageLengthFromFirstByte (status));
    return 0;
}
} // namespace

void appendMidiEvent (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int samplePosition)
{
    if (message.getRawDataSize() <= 0)
        return;
    const auto* bytes = message.getRawData();
    const auto length = storedLength (bytes, message.getRawDataSize());
    if (length <= 0 || length > std::numeric_limits<juce::uint16>::max())
        return;

    // Each event: its sample position, its length, then its bytes.
    const auto position = (juce::int32)samplePosition;
    const auto storedSize = (juce::uint16)length;
    juce::uint8 header[sizeof (position) + sizeof (storedSize)];
    std::memcpy (header, &position, sizeof (position));
    std::memcpy (header + sizeof (position), &storedSize, sizeof (storedSize));
    buffer.data.addArray (static_cast<const juce::uint8*> (header), (int)sizeof (header));
    buffer.data.addArray (bytes, length);
}
} // namespace dunmere
