#pragma once

#include <cstdint>

namespace dunmere
{
// Counts heap allocations, mutex locks and file-system calls made by the
// calling thread while a guard is armed. The counting replacements of
// operator new/delete, malloc, pthread_mutex_lock and the file-system entry
// points (open, stat, mmap, directory reading and their variants) live in
// AudioThreadGuard.cpp; only test programs that link it (and pass the --wrap
// linker options) get them.
struct AudioThreadCounts
{
    std::int64_t allocations = 0;
    std::int64_t locks = 0;
    std::int64_t fileSystemCalls = 0;
};

class ScopedAudioThreadGuard
{
public:
    ScopedAudioThreadGuard();
    ~ScopedAudioThreadGuard();
    ScopedAudioThreadGuard (const ScopedAudioThreadGuard&) = delete;
    ScopedAudioThreadGuard& operator= (const ScopedAudioThreadGuard&) = delete;

    AudioThreadCounts counts() const;
};
} // namespace dunmere
