// Automation moved between blocks, as a host sends it: at large blocks the
// output trim and the pickup knobs must glide across each block, not step at
// its boundary.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 1024;
constexpr int settleBlocks = 10;                        // the note rings this long before the ramp
constexpr int rampSamples = (int)(0.25 * sampleRate);   // a full-range sweep over a quarter second
constexpr int rampBlocks = rampSamples / blockSize + 1; // blocks the sweep reaches into

struct Ramp
{
    const char* id;
    float from, to;
};

// A sustained note on the bridge pickup with one parameter swept between
// blocks from its lowest to its highest value; the left channel of the
// blocks under the sweep and the one after it.
std::vector<float> renderUnderRamp (const Ramp* ramp)
{
    ProcessorHarness h (sampleRate, blockSize);
    h.setRaw (ParameterIds::pickup, 0.0f);
    if (ramp != nullptr)
        h.setRaw (ramp->id, ramp->from);

    std::vector<float> out;
    for (int b = 0; b < settleBlocks + rampBlocks + 1; ++b)
    {
        const auto rampBlock = b - settleBlocks;
        if (ramp != nullptr && rampBlock >= 0)
        {
            const auto share = std::min (1.0f, (float)(rampBlock * blockSize) / (float)rampSamples);
            h.setRaw (ramp->id, ramp->from + (ramp->to - ramp->from) * share);
        }
        const auto& block = h.render (b == 0 ? midiAt ({ { juce::MidiMessage::noteOn (1, 57, (juce::uint8)100), 0 } }) : juce::MidiBuffer {}, blockSize);
        if (rampBlock >= 0)
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return out;
}

// At each block boundary, the sample-to-sample difference across it against
// the largest one among the frames around it (either side); the worst
// boundary's ratio. A step at a boundary shows as a ratio well above one; a
// sound that goes smoothly through keeps it near one, since a waveform's
// slope hardly changes over a few frames.
double boundaryJumpRatio (const std::vector<float>& samples)
{
    constexpr int neighbourhood = 24; // frames each side
    const auto jump = [&samples] (size_t n) { return std::abs ((double)samples[n] - (double)samples[n - 1]); };
    auto worst = 0.0;
    for (auto boundary = (size_t)blockSize; boundary + neighbourhood < samples.size(); boundary += blockSize)
    {
        auto around = 0.0;
        for (auto n = boundary - neighbourhood; n <= boundary + neighbourhood; ++n)
            if (n != boundary)
                around = std::max (around, jump (n));
        if (around > 0.0)
            worst = std::max (worst, jump (boundary) / around);
        else if (jump (boundary) > 0.0)
            return std::numeric_limits<double>::infinity();
    }
    return worst;
}
} // namespace

TEST (AutomationSmoothing, SweptTrimAndPickupKnobsLeaveNoStepAtLargeBlockBoundaries)
{
    const auto still = boundaryJumpRatio (renderUnderRamp (nullptr));
    EXPECT_LT (still, 1.1) << "without automation";

    const Ramp ramps[] { { ParameterIds::output, -24.0f, 6.0f }, { ParameterIds::bridgeVolume, 0.0f, 10.0f }, { ParameterIds::bridgeTone, 0.0f, 10.0f } };
    for (const auto& ramp : ramps)
    {
        const auto samples = renderUnderRamp (&ramp);
        const auto ratio = boundaryJumpRatio (samples);
        std::cout << "jump ratio " << ramp.id << ": " << ratio << " (still " << still << ")\n";
        EXPECT_LE (ratio, 1.1) << ramp.id;
        EXPECT_GT (*std::max_element (samples.begin(), samples.end()), 0.01f) << ramp.id << ": the note must sound";
    }
}

// A host that sets its values while nothing sounds (a session being opened
// before the first note) must be heard with them from the first note on: a
// change made in silence is not carried on to the next sound.
TEST (AutomationSmoothing, ValuesSetInSilenceSoundWholeFromTheNextNote)
{
    const auto noteAfterSilence = [] (bool changedInSilence)
    {
        ProcessorHarness h (sampleRate, blockSize);
        h.setRaw (ParameterIds::output, changedInSilence ? -2.0f : -12.0f);
        h.setRaw (ParameterIds::bridgeTone, changedInSilence ? 10.0f : 3.0f);
        h.render (juce::MidiBuffer {}, blockSize);
        h.setRaw (ParameterIds::output, -12.0f);
        h.setRaw (ParameterIds::bridgeTone, 3.0f);
        h.render (juce::MidiBuffer {}, blockSize); // the change lands in a silent block
        h.render (juce::MidiBuffer {}, blockSize);
        const auto& block = h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 57, (juce::uint8)100), 100 } }), blockSize);
        return std::vector<float> (block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    };
    const auto set = noteAfterSilence (false);
    EXPECT_EQ (noteAfterSilence (true), set);
    EXPECT_GT (*std::max_element (set.begin(), set.end()), 0.001f) << "the note must sound";
}
} // namespace dunmere
