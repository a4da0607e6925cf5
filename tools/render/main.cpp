// dunmere-render: plays a Standard MIDI File through the instrument, exactly
// as the standalone would hear it, and writes the result as a WAV file.
#include "OfflineRender.h"
#include "Reamp.h"
#include "RenderPresets.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace dunmere
{
namespace
{
// Returned for options that cannot be parsed and for a render that fails without a signal.
constexpr int badInputExitCode = 2;
constexpr int signalExitCodeBase = 128; // the shell's status for a program ended by a signal

// Set by an interrupt or a termination request: the render stops after its
// block and leaves no file behind.
volatile std::sig_atomic_t stopSignal = 0;

// Only stores the number, because little else is allowed inside a signal handler. The progress
// callback and the exit status read it later.
extern "C" void stopRendering (int signalNumber) { stopSignal = signalNumber; }

constexpr double progressRefreshMs = 200.0;
constexpr int progressBarWidth = 30;

// A silent channel gives minus infinity instead of a logarithm of zero; full scale, 1.0, gives 0
// dB.
double decibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -INFINITY; }

struct Overs
{
    // Summed over the channels, so a moment that is over in two channels counts twice.
    long long samples = 0;
    float peak = 0.0f; // of every channel
};

Overs oversOf (const RenderResult& result)
{
    Overs overs;
    for (const auto& level : result.levels)
    {
        overs.samples += level.samplesOver;
        overs.peak = std::max (overs.peak, level.peak);
    }
    return overs;
}

void printSummary (const RenderResult& result)
{
    std::printf ("frames written: %lld\n", (long long)result.framesWritten);
    for (size_t c = 0; c < result.levels.size(); ++c)
        std::printf ("channel %zu: peak %.6f (%.2f dBFS), rms %.6f (%.2f dBFS)\n",
                     c,
                     (double)result.levels[c].peak,
                     decibels (result.levels[c].peak),
                     result.levels[c].rms,
                     decibels (result.levels[c].rms));
    const auto overs = oversOf (result);
    std::printf ("over 0 dBFS: %lld samples, peak %+.2f dBFS\n", overs.samples, decibels (overs.peak));
}

// Whole-number formats hold nothing above 0 dBFS: the writer clips it.
void warnOfClipping (const RenderResult& result, const RenderOptions& options)
{
    const auto overs = oversOf (result);
    if (options.bitsPerSample == 32 || overs.samples == 0)
        return;
    std::fprintf (stderr,
                  "dunmere-render: warning: %lld samples over 0 dBFS (peak %+.2f dBFS) were clipped in the %d-bit file;"
                  " lower the output trim (--set output=...) or write 32-bit float (--bits 32)\n",
                  overs.samples,
                  decibels (overs.peak),
                  options.bitsPerSample);
}

// One line, redrawn in place: a bar, the time rendered and the speed.
void showProgress (const RenderProgress& progress, double elapsedSeconds)
{
    // With no frames to render the bar shows as full, which avoids a division by zero.
    const auto fraction = progress.totalFrames > 0 ? (double)progress.framesRendered / (double)progress.totalFrames : 1.0;
    // Rounds down: 3000 of 4000 frames fill 22 of the 30 places, and the figure beside them reads
    // 75%.
    const auto filled = (int)(fraction * progressBarWidth);
    char bar[progressBarWidth + 1];
    for (int i = 0; i < progressBarWidth; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[progressBarWidth] = '\0';
    const auto renderedSeconds = (double)progress.framesRendered / progress.sampleRate;
    // The carriage return without a line break lets the next call draw over this line;
    // runCommandLine ends it once the render is over.
    std::fprintf (stderr,
                  "\r[%s] %3d%%  %.1f s of %.1f s  %.1fx real time",
                  bar,
                  (int)(fraction * 100.0),
                  renderedSeconds,
                  (double)progress.totalFrames / progress.sampleRate,
                  elapsedSeconds > 0.0 ? renderedSeconds / elapsedSeconds : 0.0);
}

int runCommandLine (int argc, char* argv[])
{
    // Declared first so that it is destroyed last, after the JUCE objects made below.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // Checked before the options are parsed, because the reamp command takes the whole argument
    // list itself.
    if (isReampCommand (args))
        return runReamp (args);

    const auto parsed = parseRenderOptions (args);
    if (!parsed.options)
    {
        std::fprintf (stderr, "dunmere-render: %s\n", parsed.error.toRawUTF8());
        return badInputExitCode;
    }

    if (parsed.options->listParameters)
    {
        std::fputs (parameterListing().toRawUTF8(), stdout);
        return 0;
    }

    if (parsed.options->listPresets)
    {
        juce::StringArray problems;
        std::fputs (presetListing (problems).toRawUTF8(), stdout);
        // Problems go to stderr, so the listing on stdout can be piped on as it is. They do not
        // change the exit code.
        for (const auto& problem : problems)
            std::fprintf (stderr, "dunmere-render: left out %s\n", problem.toRawUTF8());
        return 0;
    }

    const auto& options = *parsed.options;
    // Installed only once a render is certain, so the listings above keep the default behaviour on
    // an interrupt.
    std::signal (SIGINT, stopRendering);
    std::signal (SIGTERM, stopRendering);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Progress appears when asked for or when stderr is a terminal; a log file gets none unless
    // the option is given.
    const bool wantsProgress = options.progress || isatty (fileno (stderr)) != 0;
    bool progressShown = false;
    auto nextProgressMs = started + progressRefreshMs;

    const auto result = renderMidiFile (options,
                                        [&] (const RenderProgress& progress)
                                        {
                                            const auto now = juce::Time::getMillisecondCounterHiRes();
                                            const auto done = progress.framesRendered >= progress.totalFrames;
                                            // Redraws at most once every 200 ms, except that the
                                            // last block is drawn at once so the bar ends at 100%.
                                            if (wantsProgress && (now >= nextProgressMs || done))
                                            {
                                                showProgress (progress, (now - started) / 1000.0);
                                                progressShown = true;
                                                nextProgressMs = now + progressRefreshMs;
                                            }
                                            return stopSignal == 0;
                                        });

    // Ends the progress line, so that an error or warning starts on a line of its own.
    if (progressShown)
        std::fprintf (stderr, "\n");

    if (!result.ok)
    {
        std::fprintf (stderr, "dunmere-render: %s\n", result.error.toRawUTF8());
        // A render stopped by SIGINT, signal 2, exits with 130, and one stopped by SIGTERM, signal
        // 15, with 143.
        return stopSignal != 0 ? signalExitCodeBase + stopSignal : badInputExitCode;
    }

    printSummary (result);
    // Comes after the summary and goes to stderr; clipping is only a warning and the exit code
    // stays 0.
    warnOfClipping (result, options);
    return 0;
}
} // namespace
} // namespace dunmere

int main (int argc, char* argv[]) { return dunmere::runCommandLine (argc, argv); }
