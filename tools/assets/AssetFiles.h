#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace dunmere
{
// Encoding the generated pictures and recordings, and writing them so that a
// failed run never leaves a half-written asset behind.
namespace assetfiles
{
// An 8-bit RGBA PNG, optionally with a 72 dpi physical-size chunk.
juce::MemoryBlock encodePng (const juce::Image& image, bool withPhysicalSize);

// A PCM WAV with 16-bit samples holding exactly a 16-byte "fmt " chunk and a
// "data" chunk. Samples are rounded to the nearest step and clipped to full scale.
juce::MemoryBlock encodeWav16 (const juce::AudioBuffer<float>& audio, int sampleRate);

// Writes through a temporary file beside the target; false if either step fails.
bool writeFile (const juce::File& target, const juce::MemoryBlock& contents);
} // namespace assetfiles
} // namespace dunmere
