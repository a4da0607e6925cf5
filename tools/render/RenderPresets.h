#pragma once

#include "processor/Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace dunmere
{
// What --list-presets prints: the factory presets, then the user's, one a
// line as name, category and description separated by tabs. Unreadable user
// preset files are left out and named in problems.
juce::String presetListing (juce::StringArray& problems);

// What --preset names: an existing file's path (or any text with a folder in
// it or the preset files' suffix), else a factory preset's name, else a user
// preset's. An error text with the reason when there is none.
PresetRead findRenderPreset (const juce::String& nameOrPath);

// Loads what --preset names into the instrument; false with the reason when
// there is no such preset or it cannot be read.
bool applyRenderPreset (juce::AudioProcessor& processor, const juce::String& nameOrPath, juce::String& error);
} // namespace dunmere
