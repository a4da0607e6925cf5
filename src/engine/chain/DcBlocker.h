#pragma once

#include "Stage.h"

namespace dunmere
{
// Takes the offset out of the strings and recordings: a one-pole high-pass,
// y = x - previous x + pole * previous y. The stereo pair passes untouched.
class DcBlocker final : public Stage
{
public:
    static constexpr float pole = 0.995f;

    void prepare (double sampleRate, int maxRunFrames) override;
    void reset() override;
    void process (StageRun& run) override;

    // Zeros into a blocker whose memory holds positive zeros come out as
    // positive zeros; any other memory still rings (down to the smallest
    // normal float, where the flushing of denormals ends it).
    bool atRest() const override;
    // What rings after the input stops is the blocker's own estimate of the
    // offset it took away, which the strings do not carry: nothing a host
    // must wait for. The idle skip waits for it all the same (atRest).
    double tailSeconds() const override { return 0.0; }

private:
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
};
} // namespace dunmere
