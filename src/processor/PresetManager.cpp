/*
 * Keeps user presets as files whose name is the preset's name, so the name is not stored inside
 * them. Saving, renaming, removing and finding all put a user preset's name through one check
 * before they look at the disk, and reading goes through the preset codec. Factory presets share
 * the same set of names and win: finding tries them first, and the name check refuses their names
 * to user presets.
 */
#include "PresetManager.h"

#include "ProductIdentity.h"

#include <algorithm>

namespace dunmere
{
namespace
{
// A file of exactly 1,048,576 bytes still passes. The limit also keeps a file's size within the
// int the codec takes; the message in readFile spells it out as 1 MiB, so the two change together.
constexpr juce::int64 largestPresetFileBytes = 1 << 20; // a preset holds a few dozen parameters

juce::Result failure (const juce::File& file, const juce::String& reason) { return juce::Result::fail (file.getFullPathName() + ": " + reason); }
} // namespace

PresetManager::PresetManager (juce::File folder) :
    presetFolder (std::move (folder))
{
}

juce::File PresetManager::userDataFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative XDG_DATA_HOME is ignored just like a missing one.
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome) : juce::File ("~/.local/share");
    return base.getChildFile (identity::companyName).getChildFile (identity::productName);
}

juce::File PresetManager::defaultFolder() { return userDataFolder().getChildFile ("Presets"); }

// readFile takes only the last extension off, so a dot in a name survives: "Clean 2.5" is stored
// as "Clean 2.5.dunmerepreset" and reads back as "Clean 2.5". The name is not checked here;
// callers use checkName.
juce::File PresetManager::fileFor (const juce::String& name) const { return presetFolder.getChildFile (name + fileSuffix); }

PresetRead PresetManager::readFile (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    if (!file.existsAsFile())
        return { std::nullopt, file.getFullPathName() + ": there is no such file" };
    // The size is tested before loading, so an oversized file never gets into memory.
    if (file.getSize() > largestPresetFileBytes)
        return { std::nullopt, file.getFullPathName() + ": it is larger than any preset (1 MiB)" };

    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        return { std::nullopt, file.getFullPathName() + ": it cannot be read" };

    auto read = PresetCodec::read (data.getData(), (int)data.getSize(), name);
    if (!read.preset)
        read.error = file.getFullPathName() + ": " + read.error;
    return read;
}

std::vector<Preset> PresetManager::list (juce::StringArray* problems) const
{
    std::vector<Preset> presets;
    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder, false, juce::String ("*") + fileSuffix, juce::File::findFiles))
    {
        auto read = readFile (entry.getFile());
        if (read.preset)
            presets.push_back (std::move (*read.preset));
        else if (problems != nullptr)
            problems->add (read.error);
    }

    std::sort (presets.begin(),
               presets.end(),
               [] (const Preset& a, const Preset& b)
               {
                   // Natural order compares digits as numbers, so "Lead 2" comes before "Lead 10".
                   // Names decide only within one category.
                   const auto byCategory = a.category.compareNatural (b.category);
                   return byCategory != 0 ? byCategory < 0 : a.name.compareNatural (b.name) < 0;
               });
    return presets;
}

PresetRead PresetManager::find (const juce::String& name) const
{
    if (const auto* factory = findFactoryPreset (name.toStdString()))
        return { PresetCodec::fromFactory (*factory), {} };

    const auto file = fileFor (name);
    if (checkName (name).failed() || !file.existsAsFile())
        return { std::nullopt, "there is no preset named '" + name + "' (neither a factory preset nor a file in " + presetFolder.getFullPathName() + ")" };
    return readFile (file);
}

juce::Result PresetManager::checkName (const juce::String& name) const
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("a preset needs a name");
    // The name must already equal its legal form: "A/B" would turn into "AB", and is refused
    // rather than saved under a name the user did not type.
    if (name != name.trim() || juce::File::createLegalFileName (name) != name || name.startsWithChar ('.'))
        return juce::Result::fail ("the preset name '" + name + "' cannot be a file name: leave out / \\ : * ? \" < > | and leading dots or spaces");
    if (findFactoryPreset (name.toStdString()) != nullptr)
        return juce::Result::fail ("'" + name + "' is the name of a factory preset");
    return juce::Result::ok();
}

juce::Result PresetManager::save (const Preset& preset, bool overwrite) const
{
    if (const auto named = checkName (preset.name); named.failed())
        return named;

    const auto target = fileFor (preset.name);
    if (target.exists() && !overwrite)
        return failure (target, "a preset of that name exists; saving over it must be asked for");
    if (const auto made = presetFolder.createDirectory(); made.failed())
        return failure (presetFolder, "the folder cannot be made: " + made.getErrorMessage());

    // The temporary file lies beside the target, so the folder has to exist by now. If writing or
    // replacing fails, the old target stays and the temporary file is deleted on leaving the
    // scope.
    juce::TemporaryFile temporary (target);
    const auto blob = PresetCodec::write (preset);
    if (!temporary.getFile().replaceWithData (blob.getData(), blob.getSize()) || !temporary.overwriteTargetFileWithTemporary())
        return failure (target, "it cannot be written");
    return juce::Result::ok();
}

juce::Result PresetManager::rename (const juce::String& from, const juce::String& to, bool overwrite) const
{
    if (const auto named = checkName (to); named.failed())
        return named;

    const auto source = fileFor (from);
    const auto target = fileFor (to);
    if (checkName (from).failed() || !source.existsAsFile())
        return failure (source, "there is no such user preset");
    // This must come before the overwrite test, where a preset renamed to its own name would be
    // refused because its own file exists.
    if (source == target)
        return juce::Result::ok();
    if (target.exists() && !overwrite)
        return failure (target, "a preset of that name exists; renaming over it must be asked for");
    if (!source.moveFileTo (target))
        return failure (source, "it cannot be renamed to " + target.getFileName());
    return juce::Result::ok();
}

juce::Result PresetManager::remove (const juce::String& name) const
{
    const auto file = fileFor (name);
    // deleteFile also reports success for a file that does not exist, so a missing preset has to
    // be caught first.
    if (checkName (name).failed() || !file.existsAsFile())
        return failure (file, "there is no such user preset");
    if (!file.deleteFile())
        return failure (file, "it cannot be deleted");
    return juce::Result::ok();
}
} // namespace dunmere
