#pragma once

#include "Stage.h"

namespace dunmere
{
// The output trim: scales the mono signal and the stereo pair, each on its
// own, by one gain per block.
class OutputTrim final : public Stage
{
public:
    static constexpr float silentTrimDb = -100.0f; // at or below this the output is silence

    static float gainForTrim (float trimDb);

    void setTrim (float trimDb) { gain = gainForTrim (trimDb); }

    void prepare (double sampleRate, int maxRunFrames) override;
    void reset() override;
    void process (StageRun& run) override;
    // A gain holds no memory.
    bool atRest() const override { return true; }
    double tailSeconds() const override { return 0.0; }

private:
    float gain = 1.0f;
};
} // namespace dunmere
