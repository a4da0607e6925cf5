#pragma once

#include <juce_core/juce_core.h>

namespace dunmere
{
// dunmere-render --reamp IN.wav OUT.wav [--set NAME=VALUE]...: plays a
// recorded direct input (mono or stereo, summed to mono as the amp hears it)
// through the amp rig alone into a stereo 32-bit float WAV, with the rig's
// tail after it. The output is written only when the whole run succeeds.
inline constexpr const char* reampUsage = "usage: dunmere-render --reamp IN.wav OUT.wav [--set NAME=VALUE]...";

bool isReampCommand (const juce::StringArray& args);

// The exit code: 0 done, 2 bad arguments or input, 1 the output could not be written.
int runReamp (const juce::StringArray& args);
} // namespace dunmere
