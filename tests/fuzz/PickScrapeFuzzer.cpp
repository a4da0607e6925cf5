// Any bytes as an embedded pick-scrape recording. A refused blob leaves the
// sample as it was; an accepted one is played by both scrape kinds at once,
// each to its end, within the level a slot can reach, and a recording too
// long to wait for is released and must stop within its fade.
#include "FuzzSupport.h"

#include <climits>
#include <cmath>

namespace dunmere
{
namespace
{
// The lowest host rate the player uses: the fewest output samples per frame.
constexpr double hostRate = 8000.0;
constexpr long samplesBeforeRelease = 1 << 20;

void checkLoaded (const PickScrapeSample& sample)
{
    const auto& buffer = sample.buffer;
    if (buffer.getNumChannels() < 1 || buffer.getNumChannels() > 2 || buffer.getNumSamples() < 1)
        fuzz::fail ("an accepted recording holds %d channels of %d frames", buffer.getNumChannels(), buffer.getNumSamples());
    if (!(sample.sampleRate > 0.0))
        fuzz::fail ("an accepted recording plays at %g Hz", sample.sampleRate);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int frame = 0; frame < buffer.getNumSamples(); ++frame)
            fuzz::checkSample (buffer.getSample (channel, frame), 1.0f, "decoded scrape", frame);
}

bool anySlotActive (const PickScrapePlayer& player) { return player.slot (0).active || player.slot (1).active; }

void renderSamples (PickScrapePlayer& player, long count)
{
    constexpr float slotsPeak = (float)fuzz::pickScrapeSlots * fuzz::pickScrapeSlotPeak;
    for (long i = 0; i < count && anySlotActive (player); ++i)
    {
        float frame[2] {};
        player.renderNextFrame (frame);
        fuzz::checkSample (frame[0], slotsPeak, "scrape left", i);
        fuzz::checkSample (frame[1], slotsPeak, "scrape right", i);
    }
}

void playBothKinds (PickScrapePlayer& player)
{
    player.prepare (hostRate);
    player.trigger (PickScrapeKind::shortScrape, 1.0f);
    player.trigger (PickScrapeKind::longScrape, 0.3f);

    renderSamples (player, samplesBeforeRelease);
    if (!anySlotActive (player))
        return;

    player.release (PickScrapeKind::shortScrape);
    player.release (PickScrapeKind::longScrape);
    renderSamples (player, player.stopFadeLength());
    if (anySlotActive (player))
        fuzz::fail ("a released scrape still sounds after its %d-sample fade", player.stopFadeLength());
}

int initialiseFuzzer()
{
    fuzz::initialiseJuce();
    return 0;
}

int fuzzOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)INT_MAX)
        return 0;

    {
        // Both kinds hold the fuzzed recording, so prepare decodes nothing else.
        PickScrapePlayer player;
        auto& shortSample = player.sample (PickScrapeKind::shortScrape);
        if (shortSample.loadEmbeddedWav (data, (int)size))
        {
            checkLoaded (shortSample);
            if (!player.sample (PickScrapeKind::longScrape).loadEmbeddedWav (data, (int)size))
                fuzz::fail ("the same recording was accepted once and refused the second time");
            if (shortSample.isLoaded())
                playBothKinds (player);
        }
        else if (shortSample.buffer.getNumChannels() != 0 || shortSample.buffer.getNumSamples() != 0 || !juce::exactlyEqual (shortSample.sampleRate, 44100.0))
        {
            fuzz::fail ("a refused recording changed the sample");
        }
    }

    fuzz::afterRun (data, size);
    return 0;
}
} // namespace
} // namespace dunmere

extern "C" int LLVMFuzzerInitialize (int*, char***) { return dunmere::initialiseFuzzer(); }

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) { return dunmere::fuzzOneInput (data, size); }
