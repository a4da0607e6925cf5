#pragma once

#include <juce_core/juce_core.h>

namespace dunmere
{
// The external folder of recorded notes: where it is, how its files are
// named and which file fits a note. These lookups touch the file system;
// the instrument runs them off the audio thread, through SampleLibraryIndex.

// A regular file, or a link to one: never a folder, pipe, device or socket,
// which could block a reader or never end.
bool isRegularFile (const juce::File& file);

// The folder holding the running program.
juce::File currentExecutableFolder();

// The library folder, searched from the program's folder: a
// "SampleLibraryPath.txt" in the "Resources" folder beside it, then one in the
// program's folder itself, then a "Resources/SampleLibrary" folder, and
// otherwise "SampleLibrary" in the program's folder, whether it exists or not.
// A path file is read only when it is a regular file of at most 4 KiB.
juce::File findSampleLibraryFolder (const juce::File& executableFolder = currentExecutableFolder());

// The file-name prefix of an articulation index, or nullptr for an
// articulation that is never played from recordings.
const char* sampleFilePrefix (int articulation);

// prefix_nNOTE_vLAYER_rrROUNDROBIN.wav
juce::String sampleFileName (const char* prefix, int note, int layer, int roundRobin);

// The recording to play for a note, or an empty file when none fits. A
// missing layer or round robin is replaced by the nearest one recorded for
// the same note (lower layer first, then lower round robin); another note is
// never substituted.
juce::File findSampleFile (int note, int layer, int roundRobin, int articulation, const juce::File& executableFolder = currentExecutableFolder());
} // namespace dunmere
