#pragma once

#include "FactoryPresets.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace dunmere
{
// A named setting of the sound. Its state is a saved-state tree whose "PARAM"
// children are the parameters it sets; loading it gives every other parameter
// its default and leaves the preset-agnostic ones (the controller set-up) as
// they are. On disk a preset is a saved state, written and read by the state
// codec with its revision, whose root also carries the category and the
// description.
struct Preset
{
    juce::String name;
    juce::String category;
    juce::String description;
    juce::ValueTree state;
};

struct PresetRead
{
    std::optional<Preset> preset;
    juce::String error; // why there is none, in a few words
};

namespace PresetCodec
{
// The preset's state in the saved-state form, with its category and description.
juce::MemoryBlock write (const Preset& preset);

// Reads the saved-state form strictly: besides everything the state codec
// refuses, a root that is not the instrument's state, a parameter the
// instrument does not have and a value outside its parameter's range are
// refused, each with its reason. The name is given, not read: a user
// preset's is its file's.
PresetRead read (const void* data, int sizeInBytes, const juce::String& name);

// A factory preset as a preset, read back through the same path as a file.
Preset fromFactory (const FactoryPreset& factory);

// The preset the current parameter tree's state makes: every parameter that
// is not preset-agnostic.
Preset fromState (const juce::ValueTree& parameterState, const juce::String& name, const juce::String& category, const juce::String& description);
} // namespace PresetCodec
} // namespace dunmere
