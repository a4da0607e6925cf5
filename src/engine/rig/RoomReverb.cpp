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

// The loops along a piece. Each sample's work is independent of the other
// samples' (the loops read and write distinct places), which the simd
// pragmas tell the compiler. With GCC on x86-64 Linux they are built once
// more for AVX2, chosen as the program loads where the processor has it:
// the same operations in the same order, so the sound does not change.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define DUNMERE_ROOM_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
#define DUNMERE_ROOM_LOOP
#endif
DUNMERE_ROOM_LOOP void prepareInput (const float* left, const float* right, const float* damp, float gain, float* input, float* undamped, int n)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
    {
        input[i] = (left[i] + right[i]) * gain;
        undamped[i] = 1.0f - damp[i];
    }
}

// A side's eight combs give their stored samples, summed in the combs'
// order, and the taps for the damping low-pass.
DUNMERE_ROOM_LOOP void tapCombs (float* const* stored, const float* undamped, float* sum, float* const* tap, int n)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
    {
        auto total = 0.0f;
        for (size_t c = 0; c < 8; ++c)
        {
            total += stored[c][i];
            tap[c][i] = stored[c][i] * undamped[i];
        }
        sum[i] = total;
    }
}

// What goes back into the sixteen combs: the input and the low-passed loop.
DUNMERE_ROOM_LOOP void feedCombs (float* const* lowPassed, const float* input, const float* gain, float* const* stored, int n)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
        for (size_t c = 0; c < 16; ++c)
            stored[c][i] = onCoarseGrid (input[i] + lowPassed[c][i] * gain[i]);
}

// A side's four all-passes in series.
DUNMERE_ROOM_LOOP void allPassSeries (const std::array<float*, 4>& stored, float* signal, int n)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
    {
        auto x = signal[i];
        for (size_t a = 0; a < 4; ++a)
        {
            const auto delayed = stored[a][i];
            stored[a][i] = onCoarseGrid (x + delayed * allPassFeedback);
            x = delayed - x;
        }
        signal[i] = x;
    }
}

DUNMERE_ROOM_LOOP void
mix (const float* roomLeft, const float* roomRight, const float* dry, const float* wet1, const float* wet2, float* left, float* right, int n)
{
#pragma omp simd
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
    for (int side = 0; side < 2; ++side)
    {
        const auto spread = side == 0 ? 0 : stereoSpreadAt44k;
        for (int c = 0; c < combsPerSide; ++c)
            combLines[side][c].size = lineLength (wholeRate, combTuningsAt44k[c] + spread);
        for (int a = 0; a < allPassesPerSide; ++a)
            allPassLines[side][a].size = lineLength (wholeRate, allPassTuningsAt44k[a] + spread);
    }
    int shortest = std::numeric_limits<int>::max();
    for (const auto& side : allPassLines) // the all-passes are the shorter lines
        for (const auto& line : side)
            shortest = std::min (shortest, line.size);
    pieceLength = std::clamp (largestRun, 1, shortest);

    int total = 0;
    const auto place = [&] (Line& line)
    {
        line.offset = total;
        line.position = 0;
        total += line.size + pieceLength;
    };
    for (int side = 0; side < 2; ++side)
    {
        for (auto& line : combLines[side])
            place (line);
        for (auto& line : allPassLines[side])
            place (line);
    }
    storage.assign ((size_t)total, 0.0f);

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
    std::array<float*, 2 * combsPerSide> stored {}, tap {};
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < combsPerSide; ++c)
        {
            const auto lane = (size_t)(side * combsPerSide + c);
            stored[lane] = stretch (combLines[side][c]);
            tap[lane] = taps.data() + lane * (size_t)pieceLength;
        }
    tapCombs (stored.data(), undamped.data(), roomLeft.data(), tap.data(), n);
    tapCombs (stored.data() + combsPerSide, undamped.data(), roomRight.data(), tap.data() + combsPerSide, n);

    // The damping low-pass, y = tap (1 - d) + previous y d, for all sixteen
    // combs side by side: the only recurrence left, its chains overlapped.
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

    feedCombs (tap.data(), input.data(), feedbackGain.data(), stored.data(), n);
    for (auto& side : combLines)
        for (auto& line : side)
            advance (line, n);
}

void RoomReverb::allPasses (int side, float* signal, int n)
{
    auto& lines = allPassLines[side];
    allPassSeries ({ stretch (lines[0]), stretch (lines[1]), stretch (lines[2]), stretch (lines[3]) }, signal, n);
    for (auto& line : lines)
        advance (line, n);
}

void RoomReverb::advance (Line& line, int n)
{
    auto* begin = storage.data() + line.offset;
    const auto end = line.position + n;
    // Written past the end: those samples belong at the start.
    if (end > line.size)
        std::copy (begin + line.size, begin + end, begin);
    // Written within the first piece's worth: its copy after the end follows.
    if (line.position < pieceLength)
        std::copy (begin + line.position, begin + std::min (end, pieceLength), begin + line.size + line.position);
    line.position = end % line.size;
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
