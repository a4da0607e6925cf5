/*
 * Turns the preset arguments of the command line into a printed listing or a loaded instrument
 * state. Loading goes through the lookup first and passes the found state on to the instrument.
 * The listing and the lookup by name each build a PresetManager on its default folder for the one
 * call, so nothing is kept here between calls.
 */
#include "RenderPresets.h"

#include "processor/DunmereAudioProcessor.h"
#include "processor/PresetManager.h"

namespace dunmere
{
namespace
{
juce::String lineOf (const juce::String& name, const juce::String& category, const juce::String& description)
{
    return name + "\t" + category + "\t" + description + "\n";
}
} // namespace

juce::String presetListing (juce::StringArray& problems)
{
    juce::String listing;
    for (const auto& factory : factoryPresets())
        listing << lineOf (factory.name, factory.category, factory.description);
    for (const auto& user : PresetManager (PresetManager::defaultFolder()).list (&problems))
        listing << lineOf (user.name, user.category, user.description);
    return listing;
}

PresetRead findRenderPreset (const juce::String& nameOrPath)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    // The path test runs first, so a file of that name in the working directory wins over a preset
    // called the same.
    if (file.existsAsFile() || nameOrPath.containsChar ('/') || nameOrPath.endsWith (PresetManager::fileSuffix))
        return PresetManager::readFile (file);
    return PresetManager (PresetManager::defaultFolder()).find (nameOrPath);
}

bool applyRenderPreset (juce::AudioProcessor& processor, const juce::String& nameOrPath, juce::String& error)
{
    auto* instrument = dynamic_cast<DunmereAudioProcessor*> (&processor);
    const auto found = findRenderPreset (nameOrPath);
    if (instrument == nullptr || !found.preset)
    {
        error = "--preset " + nameOrPath + ": " + found.error;
        return false;
    }
    instrument->applyPreset (found.preset->state);
    return true;
}
} // namespace dunmere
