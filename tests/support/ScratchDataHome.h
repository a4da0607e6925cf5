#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace dunmere
{
// A scratch XDG_DATA_HOME for the test's life: the user's presets and the
// standalone's MIDI map go there, and the folder goes when the test ends.
struct ScratchDataHome
{
    ScratchDataHome()
    {
        folder.createDirectory();
        const auto* previous = std::getenv ("XDG_DATA_HOME");
        if (previous != nullptr)
            saved = previous;
        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchDataHome()
    {
        if (saved)
            setenv ("XDG_DATA_HOME", saved->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
        folder.deleteRecursively();
    }
    ScratchDataHome (const ScratchDataHome&) = delete;
    ScratchDataHome& operator= (const ScratchDataHome&) = delete;

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmere-data-" + juce::Uuid().toString());
    std::optional<std::string> saved;
};
} // namespace dunmere
