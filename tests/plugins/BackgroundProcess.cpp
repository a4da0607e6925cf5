/*
 * Starts a child program with posix_spawnp, feeds it through a pipe and collects its output in a
 * log file. Construction does the spawning, and a failure there shows only as a pid that stays at
 * -1. The waiting and stopping code all goes through isRunning, which reaps the child and records
 * how it ended.
 */
#include "BackgroundProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace dunmere
{
namespace
{
constexpr int pollIntervalMs = 10;

// Inherited variables that the extra set also names are left out, so the child doesn't get two
// entries for one name.
std::vector<std::string> environmentWith (const juce::StringPairArray& extra)
{
    std::vector<std::string> entries;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const juce::String text (*entry);
        if (!extra.containsKey (text.upToFirstOccurrenceOf ("=", false, false)))
            entries.emplace_back (*entry);
    }
    for (const auto& key : extra.getAllKeys())
        entries.push_back ((key + "=" + extra[key]).toStdString());
    return entries;
}

// The pointers refer to the strings' own storage, so the vector must outlive them and stay
// unchanged. The closing null ends the list for posix_spawnp.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

BackgroundProcess::BackgroundProcess (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& logFile) :
    log (logFile)
{
    int pipeEnds[2] = { -1, -1 };
    // Close-on-exec keeps the write end out of the child, which could otherwise never see its
    // input end.
    if (command.isEmpty() || pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of the log, so that both streams share one file offset.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    auto environmentStrings = environmentWith (environment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environmentStrings);

    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);

    close (pipeEnds[0]);
    inputPipe = pipeEnds[1];
}

BackgroundProcess::~BackgroundProcess()
{
    stop();
    if (inputPipe >= 0)
        close (inputPipe);
}

bool BackgroundProcess::isRunning()
{
    // Once reaped, the pid may be reused by the system, so it must not be waited for or signalled
    // again.
    if (pid <= 0 || ended)
        return false;

    int status = 0;
    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        ended = true;
        exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return false;
    }
    return true;
}

bool BackgroundProcess::type (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    return inputPipe >= 0 && write (inputPipe, utf8.data(), utf8.size()) == (ssize_t)utf8.size();
}

int BackgroundProcess::waitForExit (int timeoutMs)
{
    // Time is counted in whole sleeps: a timeout of 25 sleeps three times, about 30 ms.
    for (int waited = 0; waited < timeoutMs && isRunning(); waited += pollIntervalMs)
        juce::Thread::sleep (pollIntervalMs);
    return isRunning() ? -1 : exitStatus;
}

int BackgroundProcess::stop (int timeoutMs)
{
    if (!isRunning())
        return exitStatus;

    kill (pid, SIGTERM);
    // An end by signal also gives -1, so isRunning tells it from a timeout.
    if (waitForExit (timeoutMs) >= 0 || !isRunning())
        return exitStatus;

    kill (pid, SIGKILL);
    waitForExit (timeoutMs);
    return -1;
}

ProgramResult runWithEnvironment (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& scratch, int timeoutMs)
{
    const auto log = scratch.getNonexistentChildFile ("program", ".log", false);
    BackgroundProcess process (command, environment, log);
    ProgramResult result;
    if (process.started())
    {
        result.exitCode = process.waitForExit (timeoutMs);
        // Stopping before the log is read lets a timed-out program's output be collected too.
        if (result.exitCode < 0)
            process.stop();
    }
    result.output = process.logText();
    log.deleteFile();
    return result;
}
} // namespace dunmere
