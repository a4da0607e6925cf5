#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace dunmere
{
// One recording of the sample library, memory-mapped and played in place.
// A voice that opened the file owns its mapping: destroying it unmaps and
// closes the file. A voice started from such an opened recording (playFrom)
// borrows the recording's mapping, so that starting a note on the audio
// thread maps nothing and allocates nothing.
class SampleVoice
{
public:
    // Maps the file and prepares playback from its first frame at the pitch
    // it was recorded, resampled to the host rate. True only for a regular
    // file holding a mono 24-bit WAV with at least 2 frames.
    bool open (const juce::File& file, double hostSampleRate);

    // Plays an opened recording from its first frame at the host rate,
    // reading the recording's mapping.
    void playFrom (const SampleVoice& recording, double hostSampleRate);

    // Stops playback; an owned mapping stays.
    void stop();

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
    double recordedSampleRate = 0.0; // of the file, in Hz; 0 until opened

private:
    float frameValue (std::uint64_t frame) const;
};
} // namespace dunmere
