#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// One recording of the sample library, memory-mapped and played in place.
// The voice owns its mapping: destroying the voice unmaps and closes the file.
class SampleVoice
{
public:
    // Maps the file and prepares playback from its first frame at the pitch
    // it was recorded, resampled to the host rate. True only for a mono
    // 24-bit WAV with at least 2 frames.
    bool open (const juce::File& file, double hostSampleRate);

    // The voice's value at its current position (linear interpolation between
    // the two frames around it), advancing the position. 0 once it has ended.
    float renderNextSample();

    // A voice ends when its position reaches the last frame, which is only
    // ever heard through interpolation.
    bool hasEnded() const;

    std::unique_ptr<juce::MemoryMappedFile> mappedFile;
    const std::uint8_t* data = nullptr;
    std::uint64_t frameCount = 0;
    double position = 0.0;
    double increment = 1.0;

private:
    float frameValue (std::uint64_t frame) const;
};
