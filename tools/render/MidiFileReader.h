#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dunmere
{
// Reads a Standard MIDI File into tracks of events in the order the file
// holds them, their times in ticks: the one way in for MIDI files from
// outside. The framework's reader only vouches for the file's structure; the
// events are read here, because it reorders events within a tick and misreads
// system-exclusive packets (it looks for a closing F7 instead of taking the
// packet's length), which shifts every later event of the track.
// False, with an error text, when the bytes are not a usable MIDI file.
bool readMidiFileInFileOrder (const void* data, size_t size, juce::MidiFile& file, juce::String& error);
} // namespace dunmere
