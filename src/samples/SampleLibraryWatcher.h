#pragma once

#include "SampleLibraryIndex.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dunmere
{
// Keeps a SampleLibraryIndex of the library ready for the audio thread, and
// does all of the library's file work on threads of its own:
// - a watch thread looks at the library about once a second and builds and
//   publishes a new index when the folder choice, a path file or the folder's
//   contents changed;
// - a read-ahead thread reads, every few milliseconds, the pages just ahead
//   of every playing voice, and frees the indexes the audio thread no longer
//   uses.
// The audio thread takes the published index through an atomic pointer and
// announces the oldest index generation it still plays from; an index is
// freed (its files unmapped) only once it is older than that. The audio
// thread never waits, allocates or frees here.
class SampleLibraryWatcher
{
public:
    static constexpr int voiceSlotCount = 6;

    SampleLibraryWatcher() = default;
    ~SampleLibraryWatcher();
    SampleLibraryWatcher (const SampleLibraryWatcher&) = delete;
    SampleLibraryWatcher& operator= (const SampleLibraryWatcher&) = delete;

    // Not on the audio thread. Points the library search at a program folder
    // and looks at it at once.
    void setExecutableFolder (const juce::File& folder);

    // Not on the audio thread. Builds and publishes a new index now if the
    // library changed since the last one; starts the two threads the first time.
    void refresh();
    void startWatching();

    // Audio thread: the newest published index (nullptr before the first).
    const SampleLibraryIndex* latestIndex() const { return published.load(); }

    // Audio thread: the oldest generation of index still in use.
    void announceOldestInUse (std::uint64_t generation) { oldestGenerationInUse.store (generation); }

    // Audio thread: what a voice slot plays and where, for the read-ahead.
    void showPlaying (int slot, const SampleVoice* recording) { playing[(std::size_t)slot].recording.store (recording); }
    void showPosition (int slot, std::uint64_t frame) { playing[(std::size_t)slot].frame.store (frame, std::memory_order_relaxed); }

private:
    struct PlayingVoice
    {
        std::atomic<const SampleVoice*> recording { nullptr };
        std::atomic<std::uint64_t> frame { 0 };
    };

    void watch();
    void readAhead();
    void freeUnusedIndexes();

    std::mutex buildLock; // between the watch thread and the callers of refresh
    juce::File executableFolder;
    std::uint64_t nextGeneration = 1;
    std::atomic<const SampleLibraryIndex*> published { nullptr };
    std::unique_ptr<SampleLibraryIndex> current;
    std::mutex retiredLock;
    std::vector<std::unique_ptr<SampleLibraryIndex>> retired;
    std::atomic<std::uint64_t> oldestGenerationInUse { 0 };
    std::array<PlayingVoice, voiceSlotCount> playing;

    bool pause (std::chrono::milliseconds interval); // false once stopping

    std::mutex wakeLock;
    std::condition_variable wake;
    bool running = false; // guarded by wakeLock
    std::thread watchThread, readAheadThread;
};
} // namespace dunmere
