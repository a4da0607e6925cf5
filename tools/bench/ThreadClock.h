#pragma once

#include <chrono>
#include <ctime>

namespace dunmere
{
// The calling thread's own CPU time in seconds: what a block of audio cost,
// without the time the machine gave to other programs meanwhile.
#if defined(__linux__)
inline constexpr const char* threadClockName = "thread CPU time";
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
#else
// Elsewhere the thread's own CPU clock is not to be had the same way; wall
// time includes whatever else the machine does, so it overstates.
inline constexpr const char* threadClockName = "wall time";
inline double threadCpuSeconds() { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); }
#endif
} // namespace dunmere
