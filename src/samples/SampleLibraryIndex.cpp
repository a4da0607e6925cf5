#include "SampleLibraryIndex.h"
#include "SampleLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#if !JUCE_WINDOWS
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace dunmere
{
namespace
{
constexpr std::size_t pageBytes = 4096; // the smallest page any supported system uses
constexpr int bytesPerFrame = 3;        // mono, 24 bits
constexpr int furthestMatchDistance = 3;
constexpr double nominalHostRate = 1.0; // voices are started at the host's rate later

// Every entry of the folder that exists, by name: whether it is a folder. A
// link to nothing is listed by the folder but is no file, just as the lookup
// passes it by for the next candidate.
std::map<juce::String, bool> listFolder (const juce::File& folder)
{
    std::map<juce::String, bool> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().exists())
            entries[entry.getFile().getFileName()] = entry.isDirectory();
    return entries;
}

// Reads the first 64 KiB of a recording (opened without the system's
// read-ahead, so that a library of thousands of files costs about their
// heads), then lets the system read ahead as usual for playback.
void readHead (const SampleVoice& recording)
{
#if !JUCE_WINDOWS
    // One request for the whole head rather than a wait for each of its pages.
    const auto headEnd =
        (std::size_t) (recording.data - static_cast<const std::uint8_t*> (recording.mappedFile->getData())) + SampleLibraryIndex::headBytesRead;
    madvise (const_cast<void*> (recording.mappedFile->getData()), std::min (headEnd, recording.mappedFile->getSize()), MADV_WILLNEED);
#endif
    SampleLibraryIndex::touchFrames (recording, 0, SampleLibraryIndex::headBytesRead / bytesPerFrame);
#if !JUCE_WINDOWS
    madvise (const_cast<void*> (recording.mappedFile->getData()), recording.mappedFile->getSize(), MADV_NORMAL);
#endif
}

void combine (std::uint64_t& hash, std::uint64_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); }
} // namespace

std::size_t SampleLibraryIndex::entryIndex (int articulation, int note, int layer, int roundRobin)
{
    return (((std::size_t)articulation * noteCount + (std::size_t)note) * layerCount + (std::size_t)layer) * roundRobinCount + (std::size_t)roundRobin;
}

std::uint64_t SampleLibraryIndex::fingerprintOf (const juce::File& executableFolder)
{
    const auto folder = findSampleLibraryFolder (executableFolder);
    std::uint64_t hash = std::hash<std::string> {}(folder.getFullPathName().toStdString());
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        combine (hash, std::hash<std::string> {}(entry.getFile().getFileName().toStdString()));
        combine (hash, entry.isDirectory() ? 1u : 0u);
        combine (hash, (std::uint64_t)entry.getFileSize());
        combine (hash, (std::uint64_t)entry.getModificationTime().toMilliseconds());
#if !JUCE_WINDOWS
        // A file replaced by another of the same size and time (a copy that
        // keeps times, a rewrite within a millisecond) is a new inode or has
        // a new change time, which no one can set.
        struct stat status
        {
        };
        if (stat (entry.getFile().getFullPathName().toRawUTF8(), &status) == 0)
        {
            combine (hash, (std::uint64_t)status.st_ino);
            combine (hash, (std::uint64_t)status.st_ctime);
#if JUCE_LINUX
            combine (hash, (std::uint64_t)status.st_ctim.tv_nsec);
#endif
        }
#endif
    }
    return hash;
}

std::unique_ptr<SampleLibraryIndex> SampleLibraryIndex::build (const juce::File& executableFolder, std::uint64_t generation, std::uint64_t fingerprint)
{
    auto index = std::unique_ptr<SampleLibraryIndex> (new SampleLibraryIndex());
    index->builtGeneration = generation;
    index->builtFingerprint = fingerprint;
    index->entries.assign ((std::size_t)articulationCount * noteCount * choicesPerNote, nothing);

    const auto folder = findSampleLibraryFolder (executableFolder);
    const auto entries = listFolder (folder);
    std::map<juce::String, std::int32_t> opened; // file name -> recording, or nothing

    // The file a lookup finds exists as a file (anything but a folder); it is
    // then played only if it opens as a recording.
    const auto recordingNamed = [&] (const juce::String& name) -> std::int32_t
    {
        if (const auto known = opened.find (name); known != opened.end())
            return known->second;

        auto recording = std::make_unique<SampleVoice>();
        auto result = nothing;
        if (recording->open (folder.getChildFile (name), nominalHostRate))
        {
            readHead (*recording);
            result = (std::int32_t)index->recordings.size();
            index->recordings.push_back (std::move (recording));
        }
        opened[name] = result;
        return result;
    };
    const auto existsAsFile = [&] (const juce::String& name)
    {
        const auto entry = entries.find (name);
        return entry != entries.end() && !entry->second;
    };

    for (int articulation = 0; articulation < articulationCount; ++articulation)
    {
        const auto* prefix = sampleFilePrefix (articulation);
        if (prefix == nullptr)
            continue;

        for (int note = 0; note < noteCount; ++note)
        {
            std::uint32_t present = 0; // bit layer * 4 + round robin
            for (int layer = 0; layer < layerCount; ++layer)
                for (int roundRobin = 0; roundRobin < roundRobinCount; ++roundRobin)
                    if (existsAsFile (sampleFileName (prefix, note, layer, roundRobin)))
                        present |= 1u << (layer * roundRobinCount + roundRobin);
            if (present == 0)
                continue;

            // The nearest match: same note, the smallest distance in layer plus
            // round robin, lower layer first, then lower round robin.
            for (int layer = 0; layer < layerCount; ++layer)
                for (int roundRobin = 0; roundRobin < roundRobinCount; ++roundRobin)
                {
                    auto found = -1;
                    for (int distance = 0; distance <= furthestMatchDistance && found < 0; ++distance)
                        for (int candidateLayer = 0; candidateLayer < layerCount && found < 0; ++candidateLayer)
                            for (int candidateRoundRobin = 0; candidateRoundRobin < roundRobinCount && found < 0; ++candidateRoundRobin)
                                if (std::abs (candidateLayer - layer) + std::abs (candidateRoundRobin - roundRobin) == distance &&
                                    (present & (1u << (candidateLayer * roundRobinCount + candidateRoundRobin))) != 0)
                                    found = candidateLayer * roundRobinCount + candidateRoundRobin;

                    if (found >= 0)
                        index->entries[entryIndex (articulation, note, layer, roundRobin)] =
                            recordingNamed (sampleFileName (prefix, note, found / roundRobinCount, found % roundRobinCount));
                }
        }
    }
    return index;
}

const SampleVoice* SampleLibraryIndex::recordingFor (int note, int layer, int roundRobin, int articulation) const
{
    if (sampleFilePrefix (articulation) == nullptr || note < 0 || note >= noteCount || layer < 0 || layer >= layerCount || roundRobin < 0 ||
        roundRobin >= roundRobinCount)
        return nullptr;

    const auto entry = entries[entryIndex (articulation, note, layer, roundRobin)];
    return entry == nothing ? nullptr : recordings[(std::size_t)entry].get();
}

void SampleLibraryIndex::touchFrames (const SampleVoice& recording, std::uint64_t fromFrame, std::uint64_t toFrame)
{
    if (recording.mappedFile == nullptr || recording.mappedFile->getData() == nullptr)
        return;

    const auto* mapping = static_cast<const volatile std::uint8_t*> (recording.mappedFile->getData());
    const auto mappingBytes = (std::uint64_t)recording.mappedFile->getSize();
    const auto dataOffset = (std::uint64_t) (recording.data - static_cast<const std::uint8_t*> (recording.mappedFile->getData()));
    const auto from = fromFrame == 0 ? 0 : std::min (mappingBytes, dataOffset + fromFrame * bytesPerFrame);
    const auto to = std::min (mappingBytes, dataOffset + toFrame * bytesPerFrame);

    for (auto at = from - from % pageBytes; at < to; at += pageBytes)
        (void)mapping[at];
}
} // namespace dunmere
