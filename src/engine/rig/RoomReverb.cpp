#include "engine/rig/RoomReverb.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dunmere
{
namespace
{
// Line lengths in samples at 44.1 kHz; the right side adds the spread.
constexpr std::array<int, 8> combTuningsAt44k { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, 4> allPassTuningsAt44k { 556, 441, 341, 225 };
constexpr int stereoSpreadAt44k = 23;
constexpr int tuningRate = 44100;

constexpr float inputGainOpen = 0.015f;
constexpr float wetScale = 3.0f;
constexpr float dryScale = 2.0f;
constexpr float roomSizeScale = 0.28f; // feedback = size x 0.28 + 0.7
constexpr float roomSizeOffset = 0.7f;
constexpr float dampingScale = 0.4f;
constexpr float allPassFeedback = 0.5f;
constexpr double rampSeconds = 0.01;

// Adding and taking away 0.1 rounds a value to the grid of 0.1's last bit,
// 2^-27: what would decay into denormals becomes zero, and the room's
// recirculating state is the same on every processor.
inline float onCoarseGrid (float x)
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

// Equal but for the last bits: relative to the larger within float epsilon,
// or apart by no more than the smallest normal float.
bool nearlyEqual (float a, float b)
{
    if (!(std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// The loops along a piece, on arrays that do not overlap.
void prepareInput (const float* __restrict left,
                   const float* __restrict right,
                   const float* __restrict damp,
                   float gain,
                   float* __restrict input,
                   float* __restrict undamped,
                   int n)
{
    for (int i = 0; i < n; ++i)
    {
        input[i] = (left[i] + right[i]) * gain;
        undamped[i] = 1.0f - damp[i];
    }
}

void tapLine (const float* __restrict stored, const float* __restrict undamped, float* __restrict sum, float* __restrict tap, int n)
{
    for (int i = 0; i < n; ++i)
    {
        sum[i] += stored[i];
        tap[i] = stored[i] * undamped[i];
    }
}

void feedLine (const float* __restrict lowPassed, const float* __restrict input, const float* __restrict gain, float* __restrict stored, int n)
{
    for (int i = 0; i < n; ++i)
        stored[i] = onCoarseGrid (input[i] + lowPassed[i] * gain[i]);
}

void allPassStretch (float* __restrict stored, float* __restrict signal, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto delayed = stored[i];
        stored[i] = onCoarseGrid (signal[i] + delayed * allPassFeedback);
        signal[i] = delayed - signal[i];
    }
}

void mix (const float* __restrict roomLeft,
          const float* __restrict roomRight,
          const float* __restrict dry,
          const float* __restrict wet1,
          const float* __restrict wet2,
          float* __restrict left,
          float* __restrict right,
          int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = roomLeft[i] * wet1[i] + roomRight[i] * wet2[i] + left[i] * dry[i];
        right[i] = roomRight[i] * wet1[i] + roomLeft[i] * wet2[i] + right[i] * dry[i];
    }
}

int lineLength (int sampleRate, int samplesAt44k) { return (int)std::max<long long> (1, (long long)sampleRate * samplesAt44k / tuningRate); }
} // namespace

void RoomReverb::Ramp::setSteps (int count)
{
    steps = count;
    value = goal;
    countdown = 0;
}

void RoomReverb::Ramp::setTarget (float newTarget)
{
    if (nearlyEqual (newTarget, goal))
        return;
    goal = newTarget;
    if (steps <= 0)
    {
        value = goal;
        countdown = 0;
        return;
    }
    countdown = steps;
    step = (goal - value) / (float)countdown;
}

void RoomReverb::Ramp::fill (float* out, int n)
{
    int i = 0;
    for (; i < n && countdown > 0; ++i)
    {
        --countdown;
        value = countdown > 0 ? value + step : goal;
        out[i] = value;
    }
    std::fill (out + i, out + n, goal);
}

RoomReverb::RoomReverb() { setParameters (Parameters {}); }

void RoomReverb::prepare (double sampleRate, int largestRun)
{
    rate = sampleRate;
    const auto wholeRate = (int)sampleRate;
    int total = 0;
    int shortest = std::numeric_limits<int>::max();
    const auto place = [&] (Line& line, int samplesAt44k)
    {
        line.size = lineLength (wholeRate, samplesAt44k);
        line.offset = total;
        line.position = 0;
        total += line.size;
        shortest = std::min (shortest, line.size);
    };
    for (int side = 0; side < 2; ++side)
    {
        const auto spread = side == 0 ? 0 : stereoSpreadAt44k;
        for (int c = 0; c < combsPerSide; ++c)
            place (combLines[side][c], combTuningsAt44k[c] + spread);
        for (int a = 0; a < allPassesPerSide; ++a)
            place (allPassLines[side][a], allPassTuningsAt44k[a] + spread);
    }
    storage.assign ((size_t)total, 0.0f);

    pieceLength = std::clamp (largestRun, 1, shortest);
    for (auto* scratch : { &input, &damp, &undamped, &feedbackGain, &dry, &wet1, &wet2, &roomLeft, &roomRight })
        scratch->assign ((size_t)pieceLength, 0.0f);
    taps.assign ((size_t)(2 * combsPerSide * pieceLength), 0.0f);

    const auto rampSteps = (int)std::floor (rampSeconds * sampleRate);
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->setSteps (rampSteps);
    reset();
}

void RoomReverb::reset()
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    lowPassed.fill (0.0f);
}

void RoomReverb::setParameters (const Parameters& newParameters)
{
    parameters = newParameters;
    const auto wet = parameters.wetLevel * wetScale;
    dryGain.setTarget (parameters.dryLevel * dryScale);
    wetGain1.setTarget (0.5f * wet * (1.0f + parameters.width));
    wetGain2.setTarget (0.5f * wet * (1.0f - parameters.width));
    inputGain = parameters.freeze ? 0.0f : inputGainOpen;
    damping.setTarget (parameters.freeze ? 0.0f : parameters.damping * dampingScale);
    feedback.setTarget (parameters.freeze ? 1.0f : parameters.roomSize * roomSizeScale + roomSizeOffset);
}

void RoomReverb::process (float* left, float* right, int length)
{
    if (storage.empty()) // not prepared: the pair passes dry
        return;
    for (int start = 0; start < length; start += pieceLength)
        processPiece (left + start, right + start, std::min (pieceLength, length - start));
}

void RoomReverb::processPiece (float* left, float* right, int n)
{
    damping.fill (damp.data(), n);
    feedback.fill (feedbackGain.data(), n);
    dryGain.fill (dry.data(), n);
    wetGain1.fill (wet1.data(), n);
    wetGain2.fill (wet2.data(), n);
    prepareInput (left, right, damp.data(), inputGain, input.data(), undamped.data(), n);

    combs (n);
    allPasses (0, roomLeft.data(), n);
    allPasses (1, roomRight.data(), n);
    mix (roomLeft.data(), roomRight.data(), dry.data(), wet1.data(), wet2.data(), left, right, n);
}

void RoomReverb::combs (int n)
{
    // The taps: what each comb gives during the piece, summed per side in
    // the combs' order, and weighted for the damping low-pass.
    for (int side = 0; side < 2; ++side)
    {
        auto* sum = side == 0 ? roomLeft.data() : roomRight.data();
        std::fill (sum, sum + n, 0.0f);
        for (int c = 0; c < combsPerSide; ++c)
        {
            const auto& line = combLines[side][c];
            const auto* stored = storage.data() + line.offset;
            auto* tap = taps.data() + (side * combsPerSide + c) * pieceLength;
            const auto first = std::min (n, line.size - line.position);
            tapLine (stored + line.position, undamped.data(), sum, tap, first);
            tapLine (stored, undamped.data() + first, sum + first, tap + first, n - first);
        }
    }

    // The damping low-pass, y = tap (1 - d) + previous y d, for all sixteen
    // combs side by side: the only recurrence left, its chains overlapped.
    std::array<float*, 2 * combsPerSide> tap {};
    for (size_t c = 0; c < tap.size(); ++c)
        tap[c] = taps.data() + c * (size_t)pieceLength;
    auto state = lowPassed;
    for (int i = 0; i < n; ++i)
    {
        const auto d = damp[i];
        for (size_t c = 0; c < state.size(); ++c)
        {
            state[c] = onCoarseGrid (tap[c][i] + state[c] * d);
            tap[c][i] = state[c];
        }
    }
    lowPassed = state;

    // What goes back into each line: the input and the low-passed loop.
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < combsPerSide; ++c)
        {
            auto& line = combLines[side][c];
            auto* stored = storage.data() + line.offset;
            const auto* low = tap[(size_t)(side * combsPerSide + c)];
            const auto first = std::min (n, line.size - line.position);
            feedLine (low, input.data(), feedbackGain.data(), stored + line.position, first);
            feedLine (low + first, input.data() + first, feedbackGain.data() + first, stored, n - first);
            line.position = (line.position + n) % line.size;
        }
}

void RoomReverb::allPasses (int side, float* signal, int n)
{
    // Every sample read was written before the piece, so each all-pass runs
    // along the piece in at most two stretches of its line.
    for (auto& line : allPassLines[side])
    {
        auto* stored = storage.data() + line.offset;
        const auto first = std::min (n, line.size - line.position);
        allPassStretch (stored + line.position, signal, first);
        allPassStretch (stored, signal + first, n - first);
        line.position = (line.position + n) % line.size;
    }
}

double RoomReverb::secondsToFall (double decibels) const
{
    const auto keep = (double)std::max (feedback.current(), feedback.target());
    if (parameters.freeze || keep >= 1.0)
        return std::numeric_limits<double>::infinity();
    const auto longest = (double)combLines[1][combsPerSide - 1].size / rate;
    return longest * decibels / (-20.0 * std::log10 (keep));
}
} // namespace dunmere
