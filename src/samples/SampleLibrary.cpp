/*
 * Resolves a note request to a recording on disk in two stages, first the folder and then the
 * file. The folder comes from a path file when one names an existing directory, otherwise from a
 * fixed location next to the program. File names are composed from the articulation's prefix and
 * three numbers, and candidates are tested for existence one by one. Nothing is cached, so each
 * lookup repeats the folder search, and failure is reported as an empty juce::File or a null
 * prefix, not by an exception.
 */
#include "SampleLibrary.h"

#include "engine/Vocabulary.h"

#include <cstdlib>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace dunmere
{
namespace
{
constexpr const char* pathFileName = "SampleLibraryPath.txt";
constexpr const char* libraryFolderName = "SampleLibrary";
constexpr const char* resourcesFolderName = "Resources";

constexpr int largestPathFileBytes = 4096; // a folder path, with room for any the system allows
constexpr int layerCount = 4;
constexpr int roundRobinCount = 4;
// Layer and round robin steps are added together. With four of each the distance can reach 6, so a
// request for layer 0, round robin 0 finds nothing if only layer 3, round robin 3 is recorded.
constexpr int furthestMatchDistance = 3;

juce::File resourcesFolder (const juce::File& executableFolder) { return executableFolder.getParentDirectory().getChildFile (resourcesFolderName); }

// The folder a path file names, or an empty file if it names none.
juce::File folderNamedBy (const juce::File& pathFile)
{
    if (pathFile.getFullPathName().isEmpty() || !isRegularFile (pathFile))
        return {};

    // Read at most a few KiB: a path file that is longer holds no path.
    juce::FileInputStream stream (pathFile);
    juce::MemoryBlock bytes;
    // Asks for one byte beyond the limit to tell a full file from an overlong one: 4096 bytes
    // pass, while a longer file yields 4097 and is refused.
    if (!stream.openedOk() || stream.readIntoMemoryBlock (bytes, largestPathFileBytes + 1) > (size_t)largestPathFileBytes)
        return {};

    const auto path = juce::String::createStringFromData (bytes.getData(), (int)bytes.getSize()).trim();
    if (path.isEmpty())
        return {};

    // getChildFile takes an absolute path as it is; a relative one is resolved against the
    // process's working directory, not the path file's folder.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return folder.isDirectory() ? folder : juce::File {};
}

juce::File existingSampleFile (const juce::File& folder, const char* prefix, int note, int layer, int roundRobin)
{
    const auto file = folder.getChildFile (sampleFileName (prefix, note, layer, roundRobin));
    return file.existsAsFile() ? file : juce::File {};
}
} // namespace

bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat status
    {
    };
    return stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
#endif
}

juce::File currentExecutableFolder() { return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory(); }

juce::File findSampleLibraryFolder (const juce::File& executableFolder)
{
    const auto resources = resourcesFolder (executableFolder);

    // A path file that is missing, empty or names no existing folder is passed over, so the next
    // place still gets its turn.
    for (const auto& pathFile : { resources.getChildFile (pathFileName), executableFolder.getChildFile (pathFileName) })
    {
        const auto folder = folderNamedBy (pathFile);
        if (folder != juce::File {})
            return folder;
    }

    const auto resourcesLibrary = resources.getChildFile (libraryFolderName);
    if (resourcesLibrary.isDirectory())
        return resourcesLibrary;

    return executableFolder.getChildFile (libraryFolderName);
}

const char* sampleFilePrefix (int articulation)
{
    if (articulation < 0 || articulation >= Articulation::count)
        return nullptr;

    return describe ((Articulation::Index)articulation).samplePrefix;
}

juce::String sampleFileName (const char* prefix, int note, int layer, int roundRobin)
{
    return juce::String (prefix) + "_n" + juce::String (note) + "_v" + juce::String (layer) + "_rr" + juce::String (roundRobin) + ".wav";
}

juce::File findSampleFile (int note, int layer, int roundRobin, int articulation, const juce::File& executableFolder)
{
    const auto* prefix = sampleFilePrefix (articulation);
    if (prefix == nullptr)
        return {};

    const auto folder = findSampleLibraryFolder (executableFolder);

    if (auto exact = existingSampleFile (folder, prefix, note, layer, roundRobin); exact != juce::File {})
        return exact;

    // Distance is the outermost loop, so a nearer file beats a farther one whatever its layer. For
    // layer 1, round robin 2, the files v0_rr2 and v1_rr1 are both at distance 1, and v0_rr2 wins
    // because layer 0 is tried first.
    for (int distance = 0; distance <= furthestMatchDistance; ++distance)
        for (int candidateLayer = 0; candidateLayer < layerCount; ++candidateLayer)
            for (int candidateRoundRobin = 0; candidateRoundRobin < roundRobinCount; ++candidateRoundRobin)
                if (std::abs (candidateLayer - layer) + std::abs (candidateRoundRobin - roundRobin) == distance)
                    if (auto match = existingSampleFile (folder, prefix, note, candidateLayer, candidateRoundRobin); match != juce::File {})
                        return match;

    return {};
}
} // namespace dunmere
