#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dunmere
{
// Adds an event after every event already in the buffer, in constant time;
// the caller adds events in time order. The framework's own insertion looks
// for the place from the buffer's start each time, so a block of n events
// costs n squared. The buffer ends up byte for byte as the framework's
// insertion leaves it: the same message lengths, the same events left out.
void appendMidiEvent (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int samplePosition);
} // namespace dunmere
