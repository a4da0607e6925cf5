// Any bytes as a sample-library recording: written to a file, mapped by
// SampleVoice::open and, when accepted, played to its end. An accepted voice
// reads only inside its mapping, plays values within 24-bit full scale and
// ends when its position reaches the last frame.
#include "FuzzSupport.h"
#include "samples/WavFixtures.h"

#include <cmath>

namespace dunmere
{
namespace
{
constexpr double hostRate = 48000.0;
constexpr int bytesPerFrame = 3;

// A recording declared at a far lower rate than the host's takes millions of
// output samples; past this many the position is moved to a few steps before
// the end, which the voice then reaches by its own stepping.
constexpr long stepsBeforeSkip = 1 << 20;
constexpr double stepsLeftAfterSkip = 1000.0;

wavfixtures::TemporaryFolder& folder()
{
    static wavfixtures::TemporaryFolder temporary;
    return temporary;
}

void checkAcceptedVoice (const SampleVoice& voice)
{
    const auto* mappingStart = static_cast<const std::uint8_t*> (voice.mappedFile->getData());
    const auto mappingSize = (std::uint64_t)voice.mappedFile->getSize();

    if (voice.frameCount < 2)
        fuzz::fail ("a voice with %llu frames was accepted", (unsigned long long)voice.frameCount);
    if (voice.data < mappingStart || (std::uint64_t) (voice.data - mappingStart) + voice.frameCount * bytesPerFrame > mappingSize)
        fuzz::fail ("the voice's frames lie outside its mapping");
    if (!(std::isfinite (voice.increment) && voice.increment > 0.0))
        fuzz::fail ("the voice steps by %g frames", voice.increment);
    if (!juce::exactlyEqual (voice.position, 0.0))
        fuzz::fail ("an opened voice starts at frame %g", voice.position);
}

void playToEnd (SampleVoice& voice)
{
    const auto lastFrame = (double)voice.frameCount - 1.0;
    long steps = 0;

    while (!voice.hasEnded())
    {
        fuzz::checkSample (voice.renderNextSample(), fuzz::sampleVoicePeak, "sample voice", steps);
        if (++steps == stepsBeforeSkip)
            voice.position = std::max (voice.position, lastFrame - stepsLeftAfterSkip * voice.increment);
        if (steps > stepsBeforeSkip + (long)stepsLeftAfterSkip + 1)
            fuzz::fail ("the voice did not end at frame %g", lastFrame);
    }

    if (!juce::exactlyEqual (voice.renderNextSample(), 0.0f))
        fuzz::fail ("an ended voice still sounds");
}

int initialiseFuzzer()
{
    fuzz::initialiseJuce();
    folder();
    return 0;
}

int fuzzOneInput (const std::uint8_t* data, std::size_t size)
{
    {
        // An empty input leaves no file behind: opening a missing file is one of the cases.
        const auto file = folder().child ("recording.wav");
        if (!file.replaceWithData (data, size) && size > 0)
            fuzz::fail ("cannot write the recording");

        SampleVoice voice;
        if (voice.open (file, hostRate))
        {
            checkAcceptedVoice (voice);
            playToEnd (voice);
        }
    }

    fuzz::afterRun (data, size);
    return 0;
}
} // namespace
} // namespace dunmere

extern "C" int LLVMFuzzerInitialize (int*, char***) { return dunmere::initialiseFuzzer(); }

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) { return dunmere::fuzzOneInput (data, size); }
