/*
 * Runs two background loops around one published index: one replaces it when the library's
 * fingerprint changes, the other touches upcoming pages and frees replaced indexes. A replaced
 * index moves from current to the retired list and stays there until the announced generation has
 * passed it. buildLock covers a whole rebuild, while retiredLock is held just long enough to
 * change the list, so a slow build does not hold up the read-ahead.
 */
#include "SampleLibraryWatcher.h"
#include "SampleLibrary.h"

#include <algorithm>
#include <chrono>

namespace dunmere
{
namespace
{
constexpr auto watchInterval = std::chrono::milliseconds (1000);
constexpr auto readAheadInterval = std::chrono::milliseconds (10);
// About 3.6 s of a 48 kHz recording: far more than the disk needs between two passes.
constexpr std::uint64_t readAheadFrames = 512 * 1024 / 3;
} // namespace

SampleLibraryWatcher::~SampleLibraryWatcher()
{
    {
        const std::lock_guard<std::mutex> lock (wakeLock);
        running = false;
    }
    // wakeLock is already released here, because a waiting thread must take it again to see that
    // running is false and leave its loop.
    wake.notify_all();
    for (auto* thread : { &watchThread, &readAheadThread })
        if (thread->joinable())
            thread->join();
}

void SampleLibraryWatcher::setExecutableFolder (const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> lock (buildLock);
        executableFolder = folder;
    }
    // refresh locks buildLock itself, and a std::mutex cannot be locked twice by one thread, so
    // the block above has to end first.
    refresh();
}

void SampleLibraryWatcher::refresh()
{
    const std::lock_guard<std::mutex> lock (buildLock);
    // Taken before the build lists the folder, so a change during the build
    // shows at the next look.
    const auto fingerprint = SampleLibraryIndex::fingerprintOf (executableFolder);
    if (current != nullptr && current->fingerprint() == fingerprint)
        return;

    auto index = SampleLibraryIndex::build (executableFolder, nextGeneration++, fingerprint);
    // Publishing comes before retiring, so an index on the retired list is no longer the one
    // latestIndex hands out.
    published.store (index.get());
    if (current != nullptr)
    {
        const std::lock_guard<std::mutex> retiring (retiredLock);
        retired.push_back (std::move (current));
    }
    current = std::move (index);
}

void SampleLibraryWatcher::startWatching()
{
    {
        const std::lock_guard<std::mutex> lock (wakeLock);
        // Assigning to a std::thread that is still joinable would end the program, so a second
        // call must stop here.
        if (running)
            return;
        running = true;
    }

    watchThread = std::thread ([this] { watch(); });
    readAheadThread = std::thread ([this] { readAhead(); });
}

bool SampleLibraryWatcher::pause (std::chrono::milliseconds interval)
{
    std::unique_lock<std::mutex> lock (wakeLock);
    return !wake.wait_for (lock, interval, [this] { return !running; });
}

void SampleLibraryWatcher::watch()
{
    while (pause (watchInterval))
        refresh();
}

void SampleLibraryWatcher::readAhead()
{
    while (pause (readAheadInterval))
    {
        for (auto& voice : playing)
            if (const auto* recording = voice.recording.load())
            {
                const auto frame = voice.frame.load (std::memory_order_relaxed);
                // At frame 48000 this touches pages up to frame 222762, which is 174762 frames or
                // about 512 KiB ahead.
                SampleLibraryIndex::touchFrames (*recording, frame, frame + readAheadFrames);
            }

        freeUnusedIndexes();
    }
}

// Only this thread frees, between two read-ahead passes, so no recording it
// reads ahead in can be unmapped under it.
void SampleLibraryWatcher::freeUnusedIndexes()
{
    const auto oldestInUse = oldestGenerationInUse.load();
    // Declared outside the lock's block so the indexes are destroyed, and their files unmapped,
    // after retiredLock is released. With 3 announced, retired generations 1 and 2 go and 3 stays;
    // before the first announcement the value is 0 and nothing is freed.
    std::vector<std::unique_ptr<SampleLibraryIndex>> unused;
    {
        const std::lock_guard<std::mutex> lock (retiredLock);
        const auto firstUnused = std::stable_partition (retired.begin(), retired.end(), [&] (const auto& index) { return index->generation() >= oldestInUse; });
        std::move (firstUnused, retired.end(), std::back_inserter (unused));
        retired.erase (firstUnused, retired.end());
    }
}
} // namespace dunmere
