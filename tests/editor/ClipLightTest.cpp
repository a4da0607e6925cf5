// The clip light follows what the processor's output did: on for a render
// that goes over 0 dBFS, dark for one that does not, out a second after the
// last over. The status bar shows it only while lit.
#include "editor/ClipLight.h"
#include "editor/StatusBar.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
constexpr int blockSize = 512;

// Scales everything by a fixed gain after the processor's own stages.
struct Boost final : Stage
{
    explicit Boost (float g) :
        gain (g)
    {
    }
    void prepare (double, int) override {}
    void reset() override {}
    void process (StageRun& run) override
    {
        for (int k = 0; k < run.length; ++k)
            run.mono[k] *= gain;
    }
    bool atRest() const override { return true; }
    double tailSeconds() const override { return 0.0; }
    float gain;
};

// A six-string chord rung for half a second with the output boosted by the
// given gain; the processor's count of blocks over 0 dBFS before and after.
std::pair<uint32_t, uint32_t> overCountsOfChord (float boost)
{
    ProcessorHarness h (48000.0, blockSize);
    ProcessorTestAccess::chain (*h.processor).add<Boost> (boost);
    h.processor->prepareToPlay (48000.0, blockSize);
    const auto before = h.processor->blocksOverFullScaleSoFar();
    auto peak = 0.0f;
    for (int b = 0; b < 48; ++b)
    {
        juce::MidiBuffer chord;
        if (b == 0)
            for (int note : { 40, 45, 50, 55, 59, 64 })
                chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)127), 0);
        peak = std::max (peak, h.render (chord, blockSize).getMagnitude (0, blockSize));
    }
    // Over full scale with the boost, well under without.
    EXPECT_TRUE (boost > 1.0f ? peak > 1.0f : peak < 0.5f) << "peak " << peak << " at a boost of " << boost;
    return { before, h.processor->blocksOverFullScaleSoFar() };
}
} // namespace

TEST (ClipLight, GoesOnForARenderOverFullScaleAndOutAfterItsHold)
{
    const auto [quietBefore, quietAfter] = overCountsOfChord (0.5f);
    ClipLight quietLight (quietBefore);
    EXPECT_FALSE (quietLight.follow (quietAfter, 0.0));
    EXPECT_FALSE (quietLight.lit());

    const auto [loudBefore, loudAfter] = overCountsOfChord (4.0f);
    ClipLight light (loudBefore);
    EXPECT_TRUE (light.follow (loudAfter, 10'000.0));
    EXPECT_TRUE (light.lit());

    const struct
    {
        double nowMs;
        bool changes, lit;
    } looks[] { { 10'500.0, false, true }, { 10'999.0, false, true }, { 11'000.0, true, false }, { 12'000.0, false, false } };
    for (const auto& look : looks)
    {
        EXPECT_EQ (light.follow (loudAfter, look.nowMs), look.changes) << look.nowMs;
        EXPECT_EQ (light.lit(), look.lit) << look.nowMs;
    }

    // A new over while lit holds it a second from then.
    EXPECT_TRUE (light.follow (loudAfter + 1, 20'000.0));
    EXPECT_FALSE (light.follow (loudAfter + 2, 20'900.0));
    EXPECT_FALSE (light.follow (loudAfter + 2, 21'500.0));
    EXPECT_TRUE (light.follow (loudAfter + 2, 21'900.0));
}

TEST (ClipLight, TheStatusBarPaintsItOnlyWhileLit)
{
    ProcessorHarness h;
    StatusBar bar (h.processor->liveParameters());
    bar.setBounds (0, 0, 600, 25);
    const auto snapshot = [&bar] { return bar.createComponentSnapshot (bar.getLocalBounds()); };
    const auto pixelsDiffer = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    const auto dark = snapshot();
    bar.showClip (true);
    EXPECT_TRUE (bar.clipShown());
    EXPECT_TRUE (pixelsDiffer (dark, snapshot()));
    bar.showClip (false);
    EXPECT_FALSE (pixelsDiffer (dark, snapshot()));
}
} // namespace dunmere
