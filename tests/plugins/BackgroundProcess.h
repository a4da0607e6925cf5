#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace dunmere
{
// A program started with extra environment variables, its output going to a
// log file and its standard input a pipe held open until it is stopped (some
// hosts quit when their input ends). The destructor stops it, so a failing
// test leaves nothing running.
class BackgroundProcess
{
public:
    BackgroundProcess (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& log);
    ~BackgroundProcess();

    BackgroundProcess (const BackgroundProcess&) = delete;
    BackgroundProcess& operator= (const BackgroundProcess&) = delete;

    bool started() const { return pid > 0; }
    bool isRunning();

    // Waits for the program to end by itself; its exit status, or -1 when it
    // did not end in time or was ended by a signal.
    int waitForExit (int timeoutMs);

    // Asks the program to end (SIGTERM), forcing it after the timeout; its
    // exit status as waitForExit gives it.
    int stop (int timeoutMs = 5000);

    // Writes text to the program's standard input, as a person types at it;
    // false when it could not all be written.
    bool type (const juce::String& text);

    juce::String logText() const { return log.loadFileAsString(); }

private:
    pid_t pid = -1;
    int inputPipe = -1;
    int exitStatus = -1;
    bool ended = false;
    juce::File log;
};

// Runs a program with extra environment variables to its end; its exit
// status (-1 when it had to be stopped) and what it wrote.
struct ProgramResult
{
    int exitCode = -1;
    juce::String output;
};

ProgramResult runWithEnvironment (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& scratch, int timeoutMs = 30000);
} // namespace dunmere
