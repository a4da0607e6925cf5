/*
 * Gives the standalone application its name and version, and builds from the same name the options
 * that decide where its settings file is kept.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "ProductIdentity.h"

namespace dunmere
{
// The identity and settings file of the standalone application.
inline constexpr const char* standaloneApplicationName = dunmere::identity::productName;
inline constexpr const char* standaloneApplicationVersion = dunmere::identity::applicationVersion;

inline juce::PropertiesFile::Options standaloneSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = standaloneApplicationName;
    options.filenameSuffix = ".settings";
    // Read on macOS only, where it picks the folder inside Library.
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "";
    return options;
}
} // namespace dunmere
