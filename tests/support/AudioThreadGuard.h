#pragma once

#include <cstdint>

// Counts heap allocations and mutex locks made by the calling thread while a
// guard is armed. The counting replacements of operator new/delete, malloc
// and pthread_mutex_lock live in AudioThreadGuard.cpp; only test programs
// that link it (and pass the --wrap linker options) get them.
struct AudioThreadCounts
{
    std::int64_t allocations = 0;
    std::int64_t locks = 0;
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
