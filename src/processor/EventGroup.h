#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <iterator>
#include <optional>

namespace dunmere
{
// The events of one sample position, read where the MIDI buffer holds them,
// in buffer order: a group of any length is walked as often as needed and
// never copied, so the audio thread allocates nothing for it. Longer messages
// (system exclusive) play no part and are passed over.
class EventGroup
{
public:
    static constexpr int longestChannelMessageBytes = 3;

    struct SoundingNoteOn
    {
        int channel = 1; // 1..16
        int note = 0;
        int velocity = 0; // 1..127
    };

    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = juce::MidiMessage;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = juce::MidiMessage;

        Iterator (juce::MidiBufferIterator position, juce::MidiBufferIterator groupEnd) :
            at (position),
            end (groupEnd)
        {
            skipLongMessages();
        }

        // A message of three bytes at most is built in place, without allocating.
        juce::MidiMessage operator*() const { return (*at).getMessage(); }

        // The event when it is a note-on with a velocity above 0 (with 0 it
        // is a note-off), read from its bytes: a flood of note-ons builds no
        // message. A shorter message reads as the message it builds.
        std::optional<SoundingNoteOn> soundingNoteOn() const
        {
            const auto metadata = *at;
            if (metadata.numBytes == longestChannelMessageBytes)
            {
                const auto* bytes = metadata.data;
                if ((bytes[0] & 0xf0) != 0x90 || bytes[2] == 0)
                    return std::nullopt;
                return SoundingNoteOn { (bytes[0] & 0x0f) + 1, bytes[1], bytes[2] };
            }
            const auto message = metadata.getMessage();
            if (!message.isNoteOn (false))
                return std::nullopt;
            return SoundingNoteOn { message.getChannel(), message.getNoteNumber(), message.getVelocity() };
        }
        Iterator& operator++()
        {
            ++at;
            skipLongMessages();
            return *this;
        }
        bool operator== (const Iterator& other) const { return at == other.at; }
        bool operator!= (const Iterator& other) const { return at != other.at; }

    private:
        void skipLongMessages()
        {
            while (at != end && (*at).numBytes > longestChannelMessageBytes)
                ++at;
        }

        juce::MidiBufferIterator at, end;
    };

    // The events from first up to (not including) last.
    EventGroup (juce::MidiBufferIterator groupStart, juce::MidiBufferIterator groupEnd) :
        first (groupStart),
        last (groupEnd)
    {
    }

    Iterator begin() const { return { first, last }; }
    Iterator end() const { return { last, last }; }

private:
    juce::MidiBufferIterator first, last;
};
} // namespace dunmere
