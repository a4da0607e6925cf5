#pragma once

#include "Stage.h"

namespace dunmere
{
// The output trim: scales the mono signal and the stereo pair, each on its
// own, by one gain per block, and by the expression volume a controller sets
// (full, a gain of exactly 1, unless a controller moves it).
class OutputTrim final : public Stage
{
public:
    static constexpr float silentTrimDb = -100.0f; // at or below this the output is silence

    static float gainForTrim (float trimDb);

    void setTrim (float trimDb) { gain = gainForTrim (trimDb); }
    // The expression volume as a gain, 0..1, for the runs from now on.
    void setExpression (float expressionGain) { expression = expressionGain; }

    void prepare (double sampleRate, int maxRunFrames) override;
    void reset() override;
    void process (StageRun& run) override;
    // A gain holds no memory.
    bool atRest() const override { return true; }
    double tailSeconds() const override { return 0.0; }

private:
    float gain = 1.0f;
    float expression = 1.0f;
};
} // namespace dunmere
