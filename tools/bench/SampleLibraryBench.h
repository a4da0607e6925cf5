#pragma once

#include <juce_core/juce_core.h>

namespace dunmere
{
// dunmere-bench --sample-library PROGRAM_FOLDER: how long building the
// sample-library index takes and how much memory it holds, then a 30 s
// performance in the reference setting played from that library on a thread
// of its own, with the major page faults that thread took (each one a wait
// for the disk on the audio thread).
int benchSampleLibrary (const juce::File& executableFolder);
} // namespace dunmere
