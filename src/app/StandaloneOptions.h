#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The identity and settings file of the standalone application.
inline constexpr const char* standaloneApplicationName = "Orvalen Tessaly Dunmere";
inline constexpr const char* standaloneApplicationVersion = "1.0.0";

inline juce::PropertiesFile::Options standaloneSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = standaloneApplicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "";
    return options;
}
