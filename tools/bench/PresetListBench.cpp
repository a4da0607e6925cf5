#include "PresetListBench.h"

#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/PresetManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int presetCount = 1000;
constexpr int rounds = 9;
constexpr double targetMilliseconds = 100.0;
const char* const categories[] { "Clean", "Crunch", "Lead", "Rhythm", "Metal", "Jazz", "Ambient" };

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// The folder and everything in it go when the bench ends, however it ends.
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmere-bench-presets-" + juce::Uuid().toString());
    ~ScratchFolder() { folder.deleteRecursively(); }
};
} // namespace

int benchPresetList()
{
    ScratchFolder scratch;
    const PresetManager manager (scratch.folder);

    // Presets that differ as a player's do: a tone and a category each.
    DunmereAudioProcessor processor;
    auto* tone = processor.parameters.getParameter (ParameterIds::bridgeTone);
    const auto writeStarted = std::chrono::steady_clock::now();
    for (int i = 0; i < presetCount; ++i)
    {
        tone->setValueNotifyingHost ((float)(i % 101) / 100.0f);
        const auto* category = categories[(size_t)i % std::size (categories)];
        const auto preset = PresetCodec::fromState (processor.parameters.copyState(), "User preset " + juce::String (i), category, "a bench sound");
        if (const auto saved = manager.save (preset, false); saved.failed())
        {
            std::fprintf (stderr, "dunmere-bench: %s\n", saved.getErrorMessage().toRawUTF8());
            return 1;
        }
    }
    const auto writeMilliseconds = millisecondsSince (writeStarted);

    std::vector<double> times;
    size_t listed = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto started = std::chrono::steady_clock::now();
        listed = manager.list().size();
        times.push_back (millisecondsSince (started));
    }
    std::sort (times.begin(), times.end());
    const auto median = times[times.size() / 2];

    std::printf ("preset list: %d user presets written in %.0f ms\n", presetCount, writeMilliseconds);
    std::printf ("preset list: %zu listed, fastest %.1f ms, median %.1f ms of %d rounds (target %.0f ms: %s)\n",
                 listed,
                 times.front(),
                 median,
                 rounds,
                 targetMilliseconds,
                 median < targetMilliseconds ? "met" : "MISSED");
    return listed == (size_t)presetCount ? 0 : 1;
}
} // namespace dunmere
