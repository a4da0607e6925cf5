#pragma once

#include <array>
#include <vector>

namespace dunmere
{
// The rig's stereo room. Each side sums eight feedback combs, whose loops
// pass a one-pole low-pass (the damping), and sends the sum through four
// all-passes in series; the right side's lines are 23 samples (at 44.1 kHz)
// longer than the left's, so the two sides decorrelate. The input is the sum
// of both channels. Line lengths, gains, the parameters' mapping and their
// 10 ms linear smoothing are those of the framework's reverb (the rig's
// first room), so the two sound the same to float rounding.
//
// It works a piece at a time, no piece longer than its shortest line, so all
// a piece reads from a line was written before the piece began: the combs'
// outputs, their feedback and the all-passes become operations along the
// piece, and the one recurrence left, the damping low-pass, runs for all
// sixteen combs in one loop, whose chains the processor overlaps.
class RoomReverb
{
public:
    struct Parameters
    {
        float roomSize = 0.5f; // 0 (small) to 1 (large)
        float damping = 0.5f;  // 0 (bright) to 1 (dull)
        float wetLevel = 0.33f;
        float dryLevel = 0.4f;
        float width = 1.0f;  // 0 (both sides' rooms mixed) to 1 (fully apart)
        bool freeze = false; // the room keeps what it holds and takes in nothing
    };

    RoomReverb();

    // Sizes everything; largestRun bounds nothing (any length is taken in
    // pieces) but keeps the scratch no longer than needed.
    void prepare (double sampleRate, int largestRun);
    // Empties the room; the parameters' smoothing goes on where it was.
    void reset();
    // Between runs; changes glide over 10 ms.
    void setParameters (const Parameters& parameters);
    // Adds the room to the pair in place. No allocation, lock or system call.
    void process (float* left, float* right, int length);

    // How long the room's sound takes to fall by the given level once the
    // input stops: the longest comb's round trips at its feedback. Infinite
    // while frozen.
    double secondsToFall (double decibels) const;

private:
    static constexpr int combsPerSide = 8;
    static constexpr int allPassesPerSide = 4;

    // A linear ramp over a fixed number of samples that starts again from
    // where it is whenever its target moves by more than rounding.
    class Ramp
    {
    public:
        void setSteps (int steps);
        void setTarget (float value);
        float target() const { return goal; }
        float current() const { return value; }
        bool moving() const { return countdown > 0; }
        // The next n values, one per sample.
        void fill (float* out, int n);

    private:
        float value = 0.0f, goal = 0.0f, step = 0.0f;
        int countdown = 0, steps = 0;
    };

    // A circular delay line inside the shared storage. Its first piece's
    // worth of samples is kept once more after its end, so that any piece's
    // stretch of the line, from its position on, lies in one run of memory.
    struct Line
    {
        int offset = 0, size = 1, position = 0;
    };
    float* stretch (const Line& line) { return storage.data() + line.offset + line.position; }
    // After a piece of n samples was written over the stretch: the copies
    // agree again and the position moves on.
    void advance (Line& line, int n);

    void processPiece (float* left, float* right, int n);
    void combs (int n);
    void allPasses (int side, float* signal, int n);

    double rate = 44100.0;
    Parameters parameters;
    float inputGain = 0.015f;
    Ramp damping, feedback, dryGain, wetGain1, wetGain2;

    std::vector<float> storage; // every line, sized in prepare
    std::array<std::array<Line, combsPerSide>, 2> combLines {};
    std::array<std::array<Line, allPassesPerSide>, 2> allPassLines {};
    std::array<float, 2 * combsPerSide> lowPassed {}; // each comb's damping state, left side first

    int pieceLength = 1;
    // Per piece: the summed input, the coefficients sample by sample, the
    // combs' taps, each side's room.
    std::vector<float> input, damp, undamped, feedbackGain, dry, wet1, wet2, roomLeft, roomRight;
    std::vector<float> taps; // comb by comb, left side first
};
} // namespace dunmere
