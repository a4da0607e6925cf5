// Any bytes as the renderer's MIDI file. A file the reader accepts must give
// a part the renderer can work with (events in time order on the sample
// grid, a finite length whose frame count, with the longest tail, fits the
// renderer's 64-bit arithmetic), and its first seconds played through
// the instrument must stay bounded and come to rest.
#include "FuzzSupport.h"
#include "OfflineRender.h"

#include <cmath>

namespace dunmere
{
namespace
{
constexpr double renderRate = 8000.0;
constexpr int renderBlockSize = 512;
constexpr double renderedSeconds = 2.0;

// The longest --tail the renderer accepts.
constexpr double longestRenderTail = 3600.0;
constexpr double largestFrameCount = 9.2e18; // just below 2^63

void checkPart (const MidiPart& part)
{
    if (!std::isfinite (part.lengthSeconds) || part.lengthSeconds < 0.0)
        fuzz::fail ("the part's length is %g s", part.lengthSeconds);

    const auto longestFrames = (part.lengthSeconds + longestRenderTail) * renderRate;
    if (!(longestFrames < largestFrameCount))
        fuzz::fail ("a part of %g s has more frames than the renderer can count", part.lengthSeconds);

    juce::int64 previous = 0;
    for (const auto& event : part.events)
    {
        if (event.sample < previous)
            fuzz::fail ("events are out of time order: sample %lld after %lld", (long long)event.sample, (long long)previous);
        previous = event.sample;
    }
}

void render (const MidiPart& part)
{
    constexpr int channels = 2;
    auto processor = fuzz::preparedProcessor (renderRate, renderBlockSize, channels);
    juce::AudioBuffer<float> buffer (channels, renderBlockSize);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;
    const auto totalFrames = (juce::int64) (renderedSeconds * renderRate);

    for (juce::int64 start = 0; start < totalFrames; start += renderBlockSize)
    {
        midi.clear();
        while (nextEvent < part.events.size() && part.events[nextEvent].sample < start + renderBlockSize)
        {
            const auto& event = part.events[nextEvent++];
            midi.addEvent (event.message, (int)(event.sample - start));
        }
        processor->processBlock (buffer, midi);
        fuzz::checkBuffer (buffer, "MIDI file render");
    }

    if (fuzz::anythingSounds (*processor) && fuzz::tailBudget().allowsAnother())
        fuzz::tailBudget().spend ([&] { fuzz::renderUntilEveryVoiceEnds (*processor, renderRate, channels); });
}

int initialiseFuzzer()
{
    fuzz::initialiseJuce();
    return 0;
}

int fuzzOneInput (const std::uint8_t* data, std::size_t size)
{
    {
        MidiPart part;
        juce::String error;
        if (readMidiPart (data, size, renderRate, part, error))
        {
            checkPart (part);
            render (part);
        }
        else if (error.isEmpty())
        {
            fuzz::fail ("a refused MIDI file came without an error text");
        }
    }

    fuzz::dispatchMessages();
    fuzz::afterRun (data, size);
    return 0;
}
} // namespace
} // namespace dunmere

extern "C" int LLVMFuzzerInitialize (int*, char***) { return dunmere::initialiseFuzzer(); }

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) { return dunmere::fuzzOneInput (data, size); }
