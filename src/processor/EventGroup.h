#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <iterator>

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
