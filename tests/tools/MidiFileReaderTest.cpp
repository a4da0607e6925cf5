#include "AppendMidiEvent.h"
#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace dunmere
{
namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes variableLength (juce::uint32 value)
{
    Bytes bytes { (juce::uint8) (value & 0x7f) };
    while ((value >>= 7) != 0)
        bytes.insert (bytes.begin(), (juce::uint8) ((value & 0x7f) | 0x80));
    return bytes;
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// One track of (delta ticks, event bytes) as a Standard MIDI File at 480
// ticks per quarter note and the default 120 bpm: 960 ticks a second.
constexpr double ticksPerSecond = 960.0;

Bytes midiFile (const std::vector<std::pair<juce::uint32, Bytes>>& events)
{
    Bytes body;
    for (const auto& [delta, event] : events)
        body = body + variableLength (delta) + event;
    body = body + Bytes { 0x00, 0xff, 0x2f, 0x00 };
    const auto size = (juce::uint32)body.size();
    return Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0 } +
           Bytes { 'M', 'T', 'r', 'k', (juce::uint8) (size >> 24), (juce::uint8) (size >> 16), (juce::uint8) (size >> 8), (juce::uint8)size } + body;
}

// A packet as the file format writes it: status, length, data.
Bytes packet (juce::uint8 status, const Bytes& data) { return Bytes { status } + variableLength ((juce::uint32)data.size()) + data; }

const Bytes noteOn { 0x90, 60, 100 };
const Bytes noteOff { 0x80, 60, 64 };
constexpr double rate = 48000.0;

juce::int64 sampleOfTick (int tick) { return (juce::int64)std::lround (tick / ticksPerSecond * rate); }

Bytes bytesOf (const juce::MidiMessage& message) { return { message.getRawData(), message.getRawData() + message.getRawDataSize() }; }
} // namespace

// System-exclusive packets carry their length; whatever their data, every
// event after them keeps its time, and the file's length is its last event's.
TEST (MidiFileReader, SystemExclusivePacketsKeepTheTimeOfEveryLaterEvent)
{
    const Bytes longData (200, 0x11); // a two-byte length
    const struct
    {
        const char* name;
        std::vector<std::pair<juce::uint32, Bytes>> events;
        std::vector<std::pair<int, Bytes>> expected; // tick, message
    } cases[] {
        { "a whole message, ending with F7",
          { { 0, packet (0xf0, { 0x43, 0x12, 0x00, 0xf7 }) }, { 53, noteOn }, { 53, noteOff } },
          { { 0, { 0xf0, 0x43, 0x12, 0x00, 0xf7 } }, { 53, noteOn }, { 106, noteOff } } },
        { "an F0 packet whose data does not end with F7",
          { { 0, packet (0xf0, { 0x43, 0x12, 0x00 }) }, { 53, noteOn }, { 53, noteOff } },
          { { 0, { 0xf0, 0x43, 0x12, 0x00 } }, { 53, noteOn }, { 106, noteOff } } },
        { "an F7 escape packet between two notes", { { 0, noteOn }, { 100, packet (0xf7, { 0xf8 }) }, { 100, noteOff } }, { { 0, noteOn }, { 200, noteOff } } },
        { "a message split into an F0 packet and an F7 continuation",
          { { 0, packet (0xf0, { 0x43, 0x12 }) }, { 20, packet (0xf7, { 0x00, 0xf7 }) }, { 0, noteOn }, { 30, noteOff } },
          { { 0, { 0xf0, 0x43, 0x12 } }, { 20, noteOn }, { 50, noteOff } } },
        { "data with bytes that look like status bytes, and a two-byte length",
          { { 0, packet (0xf0, longData + Bytes { 0x90, 0xff, 0xf7 }) }, { 7, noteOn } },
          { { 0, Bytes { 0xf0 } + longData + Bytes { 0x90, 0xff, 0xf7 } }, { 7, noteOn } } },
        { "running status on either side of a packet",
          { { 0, noteOn }, { 10, packet (0xf7, { 0x01 }) }, { 10, { 60, 0 } } },
          { { 0, noteOn }, { 20, { 0x90, 60, 0 } } } },
        { "a packet longer than its track ends the track's reading there", { { 0, noteOn }, { 10, Bytes { 0xf0, 0x7f, 0x01 } } }, { { 0, noteOn } } },
    };

    for (const auto& c : cases)
    {
        const auto bytes = midiFile (c.events);
        MidiPart part;
        juce::String error;
        ASSERT_TRUE (readMidiPart (bytes.data(), bytes.size(), rate, part, error)) << c.name << ": " << error;
        ASSERT_EQ (part.events.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (part.events[i].sample, sampleOfTick (c.expected[i].first)) << c.name << ", event " << i;
            EXPECT_EQ (bytesOf (part.events[i].message), c.expected[i].second) << c.name << ", event " << i;
        }
        EXPECT_NEAR (part.lengthSeconds, c.expected.back().first / ticksPerSecond, 1.0e-9) << c.name;
    }
}

// A block's events are added in time order in constant time each; the
// buffer must be what the framework's own insertion makes of them, which the
// instrument reads.
TEST (AppendMidiEvent, BuildsTheBufferTheFrameworksInsertionBuilds)
{
    const std::vector<std::pair<int, Bytes>> events {
        { 0, noteOn },
        { 0, { 0xc0, 5 } },                   // two bytes
        { 3, { 0xf8 } },                      // one byte
        { 3, { 0xf0, 0x43, 0xf7, 0x01 } },    // ends at its first F7
        { 3, { 0xf0, 0x43, 0x12 } },          // the first part of a split message
        { 9, { 0xff, 0x51, 0x03, 1, 2, 3 } }, // a meta event
        { 12, noteOff },
    };
    const Bytes tooLong = Bytes { 0xf0 } + Bytes (70000, 0x01) + Bytes { 0xf7 }; // the framework leaves it out

    juce::MidiBuffer inserted, appended;
    for (const auto& [sample, bytes] : events)
    {
        const juce::MidiMessage message (bytes.data(), (int)bytes.size());
        inserted.addEvent (message, sample);
        appendMidiEvent (appended, message, sample);
    }
    const juce::MidiMessage longMessage (tooLong.data(), (int)tooLong.size());
    inserted.addEvent (longMessage, 20);
    appendMidiEvent (appended, longMessage, 20);

    ASSERT_EQ (inserted.data.size(), appended.data.size());
    EXPECT_TRUE (std::equal (inserted.data.begin(), inserted.data.end(), appended.data.begin()));
    EXPECT_EQ (appended.getNumEvents(), (int)events.size());
}
} // namespace dunmere
