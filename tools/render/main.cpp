// dunmere-render: plays a Standard MIDI File through the instrument, exactly
// as the standalone would hear it, and writes the result as a WAV file.
#include "OfflineRender.h"
#include "RenderPresets.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

namespace dunmere
{
namespace
{
constexpr int badInputExitCode = 2;
constexpr double progressDelaySeconds = 1.0;

double decibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -INFINITY; }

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
}

int runCommandLine (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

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
        for (const auto& problem : problems)
            std::fprintf (stderr, "dunmere-render: left out %s\n", problem.toRawUTF8());
        return 0;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool showProgress = isatty (fileno (stderr)) != 0;
    bool progressShown = false;

    const auto result = renderMidiFile (*parsed.options,
                                        [&] (double fraction)
                                        {
                                            if (!showProgress || (juce::Time::getMillisecondCounterHiRes() - started) < progressDelaySeconds * 1000.0)
                                                return;
                                            std::fprintf (stderr, "\rrendering %3d%%", (int)(fraction * 100.0));
                                            progressShown = true;
                                        });

    if (progressShown)
        std::fprintf (stderr, "\n");

    if (!result.ok)
    {
        std::fprintf (stderr, "dunmere-render: %s\n", result.error.toRawUTF8());
        return badInputExitCode;
    }

    printSummary (result);
    return 0;
}
} // namespace
} // namespace dunmere

int main (int argc, char* argv[]) { return dunmere::runCommandLine (argc, argv); }
