#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "engine/Vocabulary.h"

namespace dunmere
{
// The two pick-scrape recordings built into the program (PickScrapeKind),
// played in stereo on top of the instrument by two keyswitches.

// One embedded recording, decoded to floats once.
struct PickScrapeSample
{
    // Reads a 16-bit PCM RIFF/WAVE blob with 1 or 2 channels. A blob that is
    // rejected leaves the sample as it was.
    bool loadEmbeddedWav (const void* data, int size);

    bool isLoaded() const;
    int frameCount() const;

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
};

struct PickScrapeSlot
{
    const PickScrapeSample* sample = nullptr;
    double position = 0.0;
    float gain = 1.0f;
    int fadeRemaining = 0; // output samples left in a stop fade; 0 when none runs
    int fadeLength = 0;
    bool active = false;
};

class PickScrapePlayer
{
public:
    static constexpr int slotCount = 2;

    // Stores the host rate and decodes each recording that is not decoded yet.
    void prepare (double hostSampleRate);
    void reset();

    // Starts the recording in the next of the two slots, cutting off whatever
    // that slot still played.
    void trigger (PickScrapeKind kind, float velocity);

    // Fades out, over 4 ms, every slot that plays the recording of this kind.
    void release (PickScrapeKind kind);

    // out[0] left, out[1] right: the sum of both slots for the next sample.
    void renderNextFrame (float* out);
    // Whether a slot plays; none starts but through trigger.
    bool isPlaying() const;

    PickScrapeSample& sample (PickScrapeKind kind);
    const PickScrapeSlot& slot (int index) const;
    int nextSlotIndex() const;
    int stopFadeLength() const;

private:
    void renderSlot (PickScrapeSlot& slot, float* out) const;

    PickScrapeSample shortSample;
    PickScrapeSample longSample;
    std::array<PickScrapeSlot, slotCount> slots;
    int nextSlot = 0;
    double hostSampleRate = 44100.0;
};
} // namespace dunmere
