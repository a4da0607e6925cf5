#pragma once

#include "Stage.h"

namespace dunmere
{
// The output trim: scales the mono signal and the stereo pair, each on its
// own. A new trim is reached by a straight ramp in gain across the frames the
// block still has to play, so that automation moved between blocks leaves no
// step at a block's boundary whatever the block size; an unchanged trim is
// one gain for the whole block. The expression volume a controller sets
// scales it too (full, a gain of exactly 1, unless a controller moves it).
class OutputTrim final : public Stage
{
public:
    static constexpr float silentTrimDb = -100.0f; // at or below this the output is silence

    static float gainForTrim (float trimDb);

    // Before each block: the trim the block ends on, reached over rampFrames
    // frames from the gain the last block ended on (at once when rampFrames
    // is not positive, or at the first block after prepare or reset).
    void setTrim (float trimDb, int rampFrames = 0);
    // The expression volume as a gain, 0..1, for the runs from now on.
    void setExpression (float expressionGain) { expression = expressionGain; }

    void prepare (double sampleRate, int maxRunFrames) override;
    void reset() override;
    void process (StageRun& run) override;
    // A gain holds no memory: silence in stays silence out.
    bool atRest() const override { return true; }
    double tailSeconds() const override { return 0.0; }

private:
    void scale (float* samples, int length) const;

    float gain = 1.0f;       // the gain of the last frame processed
    float targetGain = 1.0f; // the gain the ramp ends on
    float gainStep = 0.0f;   // change per frame while the ramp runs
    int rampFramesLeft = 0;
    float expression = 1.0f;
    bool settled = false; // false until the first trim after prepare or reset
};
} // namespace dunmere
