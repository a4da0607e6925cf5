#pragma once

#include "Preset.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dunmere
{
// The user's presets: one file per preset in a folder of their own, named
// after the preset. Files are written whole or not at all (a temporary file
// renamed over the target) and never replace another preset unless asked.
// Every file is read through the preset codec; a bad one is refused with a
// message naming it and the reason, and nothing else changes.
class PresetManager
{
public:
    static constexpr const char* fileSuffix = ".dunmerepreset";

    explicit PresetManager (juce::File folder);

    // The instrument's own folder for the user's data: $XDG_DATA_HOME, or
    // ~/.local/share without it, then the maker's and the product's names.
    static juce::File userDataFolder();
    // The user data folder's "Presets".
    static juce::File defaultFolder();

    const juce::File& folder() const { return presetFolder; }

    // The readable user presets, by category and then by name; unreadable
    // files are left out of the list and named in problems, when given.
    std::vector<Preset> list (juce::StringArray* problems = nullptr) const;

    // A factory preset by name, then a user preset by name.
    PresetRead find (const juce::String& name) const;

    // A preset file anywhere.
    static PresetRead readFile (const juce::File& file);

    // Each gives an error naming the file and the reason, or ok.
    juce::Result save (const Preset& preset, bool overwrite) const;
    juce::Result rename (const juce::String& from, const juce::String& to, bool overwrite) const;
    juce::Result remove (const juce::String& name) const;

    juce::File fileFor (const juce::String& name) const;

private:
    juce::Result checkName (const juce::String& name) const;

    juce::File presetFolder;
};
} // namespace dunmere
