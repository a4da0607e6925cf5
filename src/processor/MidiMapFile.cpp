/*
 * Loads a MIDI map from its file and saves it back, with the state codec turning bytes into a tree
 * and MidiMap turning the tree into entries. Reading passes a chain of checks and touches the map
 * only after the last one. Writing goes through a temporary file beside the target.
 */
#include "MidiMapFile.h"

#include "MidiMap.h"
#include "PresetManager.h"
#include "StateCodec.h"

namespace dunmere
{
namespace
{
juce::Result failure (const juce::File& file, const juce::String& reason) { return juce::Result::fail (file.getFullPathName() + ": " + reason); }
} // namespace

MidiMapFile::MidiMapFile (juce::File file) :
    mapFile (std::move (file))
{
}

juce::File MidiMapFile::defaultFile() { return PresetManager::userDataFolder().getChildFile (fileName); }

juce::Result MidiMapFile::readInto (MidiMap& map) const
{
    // exists() is true for a folder too, so the next check can tell a folder from a missing file.
    if (!mapFile.exists())
        return juce::Result::ok();
    if (!mapFile.existsAsFile())
        return failure (mapFile, "it is a folder, not a file");
    // Checked before loading, so an oversized file never reaches memory; exactly 65536 bytes still
    // passes.
    if (mapFile.getSize() > largestFileBytes)
        return failure (mapFile, "it is larger than any MIDI map (64 KiB)");

    juce::MemoryBlock data;
    if (!mapFile.loadFileAsData (data))
        return failure (mapFile, "it cannot be read");
    const auto read = StateCodec::read (data.getData(), (int)data.getSize());
    if (!read.state)
        return failure (mapFile, read.error);
    if (!read.state->hasType (MidiMap::treeType))
        return failure (mapFile, "it holds a '" + read.state->getType().toString() + "', not a MIDI map");

    map.restore (*read.state);
    return juce::Result::ok();
}

juce::Result MidiMapFile::write (const MidiMap& map) const
{
    if (const auto made = mapFile.getParentDirectory().createDirectory(); made.failed())
        return failure (mapFile.getParentDirectory(), "the folder cannot be made: " + made.getErrorMessage());

    juce::MemoryBlock blob;
    StateCodec::write (map.toTree(), blob);
    juce::TemporaryFile temporary (mapFile);
    // The order matters: an empty blob or a failed temporary write stops here, before the target
    // is replaced.
    if (blob.isEmpty() || !temporary.getFile().replaceWithData (blob.getData(), blob.getSize()) || !temporary.overwriteTargetFileWithTemporary())
        return failure (mapFile, "it cannot be written");
    return juce::Result::ok();
}
} // namespace dunmere
