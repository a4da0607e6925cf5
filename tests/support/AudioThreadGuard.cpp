#include "AudioThreadGuard.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    int __real_pthread_mutex_lock (pthread_mutex_t*);
}

namespace
{
thread_local bool armed = false;
thread_local AudioThreadCounts threadCounts;

void noteAllocation()
{
    if (armed)
        ++threadCounts.allocations;
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* p = __real_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto a = static_cast<std::size_t> (alignment);
    if (auto* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

ScopedAudioThreadGuard::ScopedAudioThreadGuard()
{
    threadCounts = {};
    armed = true;
}

ScopedAudioThreadGuard::~ScopedAudioThreadGuard() { armed = false; }

AudioThreadCounts ScopedAudioThreadGuard::counts() const { return threadCounts; }

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// The linker routes calls from the program's own objects and static
// libraries (JUCE included) through these (-Wl,--wrap=...).
extern "C"
{
    void* __wrap_malloc (std::size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __real_calloc (n, size);
    }

    void* __wrap_realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }

    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (armed)
            ++threadCounts.locks;
        return __real_pthread_mutex_lock (mutex);
    }
}
