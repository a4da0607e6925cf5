/*
 * Decodes two embedded 16-bit WAV recordings into float buffers and plays them through two slots
 * that are taken in turn. Preparing loads the recordings and sets the host rate, so it comes
 * before triggering; a trigger for a recording that isn't loaded does nothing. Each slot points at
 * its recording and keeps its own position, gain and fade. Rendering goes one host frame at a
 * time, reading between recorded frames to convert the rate, and a slot clears itself once its
 * recording or its release fade has ended.
 */
#include "PickScrapePlayer.h"
#include "RiffChunks.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace dunmere
{
namespace
{
constexpr std::size_t smallestBlobSize = 20;
constexpr std::uint64_t smallestFmtBodySize = 16;
constexpr int integerPcmTag = 1;
constexpr int bytesPerSample = 2; // 16-bit PCM
// Maps -32768 to exactly -1 and 32767 to just under 1.
constexpr float fullScale16Bit = 1.0f / 32768.0f;
// Reading between frames needs a pair of them.
constexpr int fewestLoadedFrames = 2;

constexpr double lowestHostSampleRate = 8000.0;
constexpr double stopFadeSeconds = 0.004;
constexpr double attackSeconds = 0.0035;
constexpr double tailSeconds = 0.012;
constexpr float halfPi = 1.5707964f;
// Velocity 0 still plays at 0.82 and full velocity reaches 1.10.
constexpr float lowestVelocityGain = 0.82f;
constexpr float velocityGainRange = 0.28f;

struct WavFormat
{
    int formatTag = 0;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

// The data chunk is tested for presence before it is dereferenced. A passing block size is 2 or 4
// bytes, so the later division by it cannot be by zero, and at least one whole frame is there.
bool isAcceptedFormat (const WavFormat& format, const std::optional<riff::Chunk>& dataChunk)
{
    return format.formatTag == integerPcmTag && (format.channels == 1 || format.channels == 2) && format.bitsPerSample == 16 && format.sampleRate != 0 &&
           dataChunk.has_value() && format.blockAlign == bytesPerSample * format.channels && dataChunk->bodySize >= (std::uint64_t)format.blockAlign;
}

// The cast to a signed type restores the sign: 0xC000 reads as 49152, becomes -16384 and gives
// -0.5.
float sixteenBitSample (const std::uint8_t* bytes) { return (float)(std::int16_t)riff::readUInt16 (bytes) * fullScale16Bit; }

// A quarter sine from 0 up to 1 as ratio goes from 0 to 1.
float quarterSineRamp (double ratio) { return std::sin ((float)juce::jlimit (0.0, 1.0, ratio) * halfPi); }
} // namespace

// Everything is checked before the buffer is touched, so a refused file leaves the sample as it
// was.
bool PickScrapeSample::loadEmbeddedWav (const void* data, int size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (bytes == nullptr || size < (int)smallestBlobSize || !riff::isRiffWave (bytes, (std::size_t)size))
        return false;

    WavFormat format;
    std::optional<riff::Chunk> dataChunk;

    const auto walk = riff::walkChunks (bytes,
                                        (std::size_t)size,
                                        [&] (const riff::Chunk& chunk)
                                        {
                                            // A format chunk that is too short is passed over. If
                                            // no other follows, the format tag stays 0 and the
                                            // file is refused after the walk. Judging only then
                                            // also lets the two chunks come in either order.
                                            if (chunk.is ("fmt ") && chunk.bodySize >= smallestFmtBodySize)
                                            {
                                                format.formatTag = riff::readUInt16 (chunk.body);
                                                format.channels = riff::readUInt16 (chunk.body + 2);
                                                format.sampleRate = riff::readUInt32 (chunk.body + 4);
                                                format.blockAlign = riff::readUInt16 (chunk.body + 12);
                                                format.bitsPerSample = riff::readUInt16 (chunk.body + 14);
                                            }
                                            else if (chunk.is ("data"))
                                            {
                                                dataChunk = chunk;
                                            }
                                            return true;
                                        });

    if (walk == riff::WalkResult::truncated || !isAcceptedFormat (format, dataChunk))
        return false;

    const auto channels = format.channels;
    // Rounds down, so a broken last frame is dropped: 10 bytes of stereo at 4 bytes a frame make 2
    // frames.
    const auto frames = (int)(dataChunk->bodySize / (std::uint64_t)format.blockAlign);

    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != frames)
        buffer.setSize (channels, frames);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* destination = buffer.getWritePointer (channel);
        // Channels are interleaved, so each starts one sample further in and moves on by a whole
        // block: the second channel's frame 3 in stereo is at byte 2 + 3 x 4 = 14.
        const auto* source = dataChunk->body + channel * bytesPerSample;

        for (int frame = 0; frame < frames; ++frame)
            destination[frame] = sixteenBitSample (source + frame * format.blockAlign);
    }

    sampleRate = (double)format.sampleRate;
    return true;
}

bool PickScrapeSample::isLoaded() const { return buffer.getNumChannels() >= 1 && buffer.getNumSamples() >= fewestLoadedFrames; }

int PickScrapeSample::frameCount() const { return buffer.getNumSamples(); }

// Recordings already loaded are kept when the host rate changes, but whatever is playing stops.
// The floor on the rate keeps the division in renderSlot away from zero.
void PickScrapePlayer::prepare (double newHostSampleRate)
{
    hostSampleRate = juce::jmax (lowestHostSampleRate, newHostSampleRate);

    if (!shortSample.isLoaded())
        shortSample.loadEmbeddedWav (BinaryData::pick_scrape_short_wav, BinaryData::pick_scrape_short_wavSize);

    if (!longSample.isLoaded())
        longSample.loadEmbeddedWav (BinaryData::pick_scrape_long_wav, BinaryData::pick_scrape_long_wavSize);

    reset();
}

void PickScrapePlayer::reset()
{
    slots.fill (PickScrapeSlot {});
    nextSlot = 0;
}

PickScrapeSample& PickScrapePlayer::sample (PickScrapeKind kind) { return kind == PickScrapeKind::shortScrape ? shortSample : longSample; }

// An index out of range gives the nearest slot.
const PickScrapeSlot& PickScrapePlayer::slot (int index) const { return slots[(size_t)juce::jlimit (0, slotCount - 1, index)]; }

int PickScrapePlayer::nextSlotIndex() const { return nextSlot; }

// 192 host frames at 48 kHz. It is at least 1 because renderSlot takes a remaining count of 0 to
// mean that no fade is running.
int PickScrapePlayer::stopFadeLength() const { return juce::jmax (1, juce::roundToInt (hostSampleRate * stopFadeSeconds)); }

// The slots alternate whether or not they are busy, so two scrapes can overlap and a third
// replaces the older one at once. The square root lifts soft velocities: 0.25 gives 0.82 + 0.28 x
// 0.5 = 0.96.
void PickScrapePlayer::trigger (PickScrapeKind kind, float velocity)
{
    const auto& recording = sample (kind);
    if (!recording.isLoaded())
        return;

    auto& target = slots[(size_t)nextSlot];
    nextSlot = 1 - nextSlot;

    // Clears the position and any fade left by the slot's previous scrape.
    target = PickScrapeSlot {};
    target.sample = &recording;
    target.active = true;
    target.gain = lowestVelocityGain + velocityGainRange * std::sqrt (juce::jlimit (0.0f, 1.0f, velocity));
}

// Only starts the fade, in every active slot playing this recording; renderSlot counts it down and
// frees the slot.
void PickScrapePlayer::release (PickScrapeKind kind)
{
    const auto* recording = &sample (kind);
    const auto fadeLength = stopFadeLength();

    for (auto& s : slots)
    {
        if (s.active && s.sample == recording)
        {
            s.fadeRemaining = fadeLength;
            s.fadeLength = fadeLength;
        }
    }
}

// Adds one host frame of the slot to out and moves the slot on, so it must be called once per
// frame.
void PickScrapePlayer::renderSlot (PickScrapeSlot& s, float* out) const
{
    if (!s.active || s.sample == nullptr || !s.sample->isLoaded())
        return;

    const auto& recording = *s.sample;
    const auto frames = recording.frameCount();
    const auto p = s.position;

    // The last frame has no successor to interpolate towards, so playback ends on reaching it.
    if (p >= (double)(frames - 1))
    {
        s = PickScrapeSlot {};
        return;
    }

    // Counted in host frames, unlike the two ramps below: the first faded frame still plays at
    // full level, the last at 1 / fadeLength.
    const auto stopFade = (s.fadeRemaining > 0 && s.fadeLength > 0) ? (float)s.fadeRemaining / (float)s.fadeLength : 1.0f;

    // Quarter-sine ramps in the recording's own frames: 3.5 ms in, 12 ms out.
    const auto attack = recording.sampleRate * attackSeconds;
    const auto tail = recording.sampleRate * tailSeconds;
    const auto framesLeft = (double)frames - p;
    auto envelope = 1.0f;

    if (attack > 1.0 && p < attack)
        envelope = quarterSineRamp (p / attack);

    // Multiplied, not assigned, so that in a very short recording the fade out can overlap the
    // fade in.
    if (tail > 1.0 && framesLeft < tail)
        envelope *= quarterSineRamp (framesLeft / tail);

    const auto amplitude = envelope * s.gain * stopFade;

    const auto i = juce::jlimit (0, frames - 1, (int)p);
    const auto j = juce::jmin (i + 1, frames - 1);
    const auto f = (float)(p - (double)i);

    const auto interpolate = [&] (int channel)
    {
        const auto* samples = recording.buffer.getReadPointer (channel);
        return samples[i] + (samples[j] - samples[i]) * f;
    };

    const auto left = interpolate (0);
    // A mono recording plays equally on both sides.
    const auto right = recording.buffer.getNumChannels() > 1 ? interpolate (1) : left;

    out[0] += left * amplitude;
    out[1] += right * amplitude;

    // The count drops only while a fade runs; at its end the slot is cleared and must not be moved
    // on.
    if (s.fadeRemaining > 0 && --s.fadeRemaining == 0)
    {
        s = PickScrapeSlot {};
        return;
    }

    // A 44.1 kHz recording on a 48 kHz host moves 0.91875 frames per host frame, which keeps its
    // pitch.
    s.position += recording.sampleRate / hostSampleRate;
}

bool PickScrapePlayer::isPlaying() const
{
    return std::any_of (slots.begin(), slots.end(), [] (const PickScrapeSlot& s) { return s.active; });
}

// Overwrites both output values, even when nothing plays, before the slots add to them.
void PickScrapePlayer::renderNextFrame (float* out)
{
    out[0] = 0.0f;
    out[1] = 0.0f;

    for (auto& s : slots)
        renderSlot (s, out);
}
} // namespace dunmere
