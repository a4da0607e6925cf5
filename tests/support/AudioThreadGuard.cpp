/*
 * Counts heap allocations, mutex locks and file-system calls per thread by standing between the
 * program and the C library. A guard's constructor zeroes the thread's counters and sets its armed
 * flag; from then on the replacement forms of operator new and the __wrap_ functions add to the
 * counters, then pass the call on. On a thread that is not armed the calls go through uncounted. A
 * guard has to be made, read and destroyed on the thread being watched.
 */
#include "AudioThreadGuard.h"

#include <cstdarg>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>

#if defined(__clang__)
// The linker finds the wrappers and the replacement allocation functions
// below by name; no header declares them.
#pragma clang diagnostic ignored "-Wmissing-prototypes"
#endif

// With --wrap=malloc the linker binds __real_malloc to the original malloc and sends plain
// references to malloc to __wrap_malloc. Each name here needs its own --wrap option, or its
// __real_ symbol stays undefined.
extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    int __real_pthread_mutex_lock (pthread_mutex_t*);
    int __real_open (const char*, int, ...);
    int __real_open64 (const char*, int, ...);
    int __real_openat (int, const char*, int, ...);
    int __real_openat64 (int, const char*, int, ...);
    int __real_stat (const char*, struct stat*);
    int __real_stat64 (const char*, struct stat64*);
    int __real_lstat (const char*, struct stat*);
    int __real_lstat64 (const char*, struct stat64*);
    int __real_fstatat (int, const char*, struct stat*, int);
    int __real_fstatat64 (int, const char*, struct stat64*, int);
    int __real_access (const char*, int);
    DIR* __real_opendir (const char*);
    void* __real_mmap (void*, std::size_t, int, int, int, off_t);
    void* __real_mmap64 (void*, std::size_t, int, int, int, off64_t);
}

namespace
{
// One flag and one set of counters per thread, so other threads' work stays out of a guard's
// totals. Both are constant-initialised: using them inside malloc runs no constructor.
thread_local bool armed = false;
thread_local dunmere::AudioThreadCounts threadCounts;

void noteAllocation()
{
    if (armed)
        ++threadCounts.allocations;
}

void noteFileSystemCall()
{
    if (armed)
        ++threadCounts.fileSystemCalls;
}

// open and openat take a mode only when they may create the file.
mode_t modeArgument (int flags, va_list arguments) { return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg (arguments, unsigned int) : 0; }

// Calls __real_malloc rather than malloc, so that one new counts once and not a second time in
// __wrap_malloc.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    // operator new must give a non-null pointer even for zero bytes, and malloc (0) may return
    // null, so size 0 asks for one byte.
    if (auto* p = __real_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc expects a multiple of the alignment, so the size is rounded up: 100 bytes at
    // alignment 64 give (163 / 64) * 64 = 128, while 64 bytes stay 64.
    if (auto* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace dunmere
{
ScopedAudioThreadGuard::ScopedAudioThreadGuard()
{
    // Zeroed before arming, so the totals start here. A second guard on the same thread would wipe
    // the first one's counts, and its end would disarm both, so guards must not overlap.
    threadCounts = {};
    armed = true;
}

ScopedAudioThreadGuard::~ScopedAudioThreadGuard() { armed = false; }

// A copy of the calling thread's counters, not of anything stored in the guard: another thread
// would get its own numbers.
AudioThreadCounts ScopedAudioThreadGuard::counts() const { return threadCounts; }
} // namespace dunmere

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
// Releasing memory is not counted. The pointers come from malloc or aligned_alloc, and free
// releases both, so the size and alignment arguments go unused.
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

    // Each call counts as one allocation, even when the block shrinks or stays in place.
    void* __wrap_realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }

    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Counted before the call, which may block, so a lock counts whether or not it is
        // contended.
        if (armed)
            ++threadCounts.locks;
        return __real_pthread_mutex_lock (mutex);
    }

    // Variadic arguments cannot be passed straight on, so the mode is taken out and handed over as
    // an ordinary argument. It is 0 when none was read, and open ignores it unless it creates a
    // file.
    int __wrap_open (const char* path, int flags, ...)
    {
        noteFileSystemCall();
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        return __real_open (path, flags, mode);
    }

    int __wrap_open64 (const char* path, int flags, ...)
    {
        noteFileSystemCall();
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        return __real_open64 (path, flags, mode);
    }

    int __wrap_openat (int folder, const char* path, int flags, ...)
    {
        noteFileSystemCall();
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        return __real_openat (folder, path, flags, mode);
    }

    int __wrap_openat64 (int folder, const char* path, int flags, ...)
    {
        noteFileSystemCall();
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        return __real_openat64 (folder, path, flags, mode);
    }

    int __wrap_stat (const char* path, struct stat* status)
    {
        noteFileSystemCall();
        return __real_stat (path, status);
    }

    int __wrap_stat64 (const char* path, struct stat64* status)
    {
        noteFileSystemCall();
        return __real_stat64 (path, status);
    }

    int __wrap_lstat (const char* path, struct stat* status)
    {
        noteFileSystemCall();
        return __real_lstat (path, status);
    }

    int __wrap_lstat64 (const char* path, struct stat64* status)
    {
        noteFileSystemCall();
        return __real_lstat64 (path, status);
    }

    int __wrap_fstatat (int folder, const char* path, struct stat* status, int flags)
    {
        noteFileSystemCall();
        return __real_fstatat (folder, path, status, flags);
    }

    int __wrap_fstatat64 (int folder, const char* path, struct stat64* status, int flags)
    {
        noteFileSystemCall();
        return __real_fstatat64 (folder, path, status, flags);
    }

    int __wrap_access (const char* path, int mode)
    {
        noteFileSystemCall();
        return __real_access (path, mode);
    }

    DIR* __wrap_opendir (const char* path)
    {
        noteFileSystemCall();
        return __real_opendir (path);
    }

    // Every mapping counts as a file-system call, even an anonymous one, because neither the flags
    // nor the file descriptor is looked at.
    void* __wrap_mmap (void* address, std::size_t length, int protection, int flags, int file, off_t offset)
    {
        noteFileSystemCall();
        return __real_mmap (address, length, protection, flags, file, offset);
    }

    void* __wrap_mmap64 (void* address, std::size_t length, int protection, int flags, int file, off64_t offset)
    {
        noteFileSystemCall();
        return __real_mmap64 (address, length, protection, flags, file, offset);
    }
}
