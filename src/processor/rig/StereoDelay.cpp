#include "processor/rig/StereoDelay.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr double glideSeconds = 0.05; // a time change settles with this time constant
constexpr float largestFeedback = 0.95f;
constexpr double tailDecibels = 100.0;
} // namespace

void StereoDelay::prepare (double sampleRate)
{
    rate = sampleRate;
    for (auto& line : lines)
        line.assign ((size_t)std::ceil (longestSeconds * rate) + 4, 0.0f);
    glidePerSample = (float)(1.0 - std::exp (-1.0 / (glideSeconds * rate)));
    reset();
}

void StereoDelay::reset()
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    delaySamples = targetDelaySamples;
}

void StereoDelay::setTime (double seconds) { targetDelaySamples = (float)std::clamp (seconds * rate, 1.0, longestSeconds * rate); }

void StereoDelay::setFeedback (float share) { feedback = std::clamp (share, 0.0f, largestFeedback); }
void StereoDelay::setMix (float share) { mix = std::clamp (share, 0.0f, 1.0f); }

void StereoDelay::process (float* left, float* right, int length)
{
    float* channels[] { left, right };
    const auto size = (int)lines[0].size();
    for (int i = 0; i < length; ++i)
    {
        // Glide towards the target, a slow pitch bend rather than a jump.
        delaySamples += (targetDelaySamples - delaySamples) * glidePerSample;

        auto read = (float)writeIndex - delaySamples;
        if (read < 0.0f)
            read += (float)size;
        // Just behind the write position, read + size can round up to size
        // itself: that is the line's first sample, reached as the end of
        // the last cell.
        const auto index = std::min ((int)read, size - 1);
        const auto fraction = read - (float)index;
        const auto next = index + 1 < size ? index + 1 : 0;

        for (int c = 0; c < 2; ++c)
        {
            auto& line = lines[c];
            const auto echo = line[(size_t)index] + fraction * (line[(size_t)next] - line[(size_t)index]);
            const auto dry = channels[c][i];
            line[(size_t)writeIndex] = dry + feedback * echo;
            channels[c][i] = dry + mix * echo;
        }
        writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;
    }
}

double StereoDelay::tailSeconds() const
{
    const auto time = (double)targetDelaySamples / rate;
    if (feedback <= 0.0f)
        return time;
    const auto repeats = tailDecibels / (-20.0 * std::log10 ((double)feedback));
    return time * (1.0 + repeats);
}
} // namespace dunmere
