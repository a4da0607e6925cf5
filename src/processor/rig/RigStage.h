#pragma once

#include "engine/chain/Stage.h"
#include "processor/rig/Rig.h"

#include <atomic>
#include <vector>

namespace dunmere
{
// The amp rig as the last stage of the chain, after the output trim, so that
// it hears exactly what the instrument gives with the rig off. It takes the
// run's mono signal plus the middle of the stereo pair (the pick scrapes, as
// one guitar into one amp) and gives a stereo pair. Switched off, it is not
// there: the run passes untouched and the stage is at rest.
//
// Switched while the guitar sounds, the output crossfades between the rig
// and the direct input instead of cutting from one to the other; switched
// while all is quiet (and at the start), it changes at once.
class RigStage final : public Stage
{
public:
    static constexpr double switchFadeSeconds = 0.015;

    // Audio thread, once per block before its runs.
    void setBlock (bool rigOn, const RigSettings& settings);

    // Off the audio thread: the cabinet's impulse response.
    Cabinet& cabinet() { return rig.cabinet(); }
    // The rig's delay in host samples, as prepared: the host's latency
    // while the rig is on. Any thread.
    int latencySamples() const { return latency.load(); }

    void prepare (double sampleRate, int maxRunFrames) override;
    void reset() override;
    void process (StageRun& run) override;
    // Off, or on with its input silent for as long as its tail rings.
    bool atRest() const override;
    double tailSeconds() const override { return running.load() ? tail.load() : 0.0; }

private:
    bool rigRingsOut() const { return silentFrames >= tail.load() * rate; }
    void crossfade (StageRun& run);

    Rig rig;
    std::vector<float> input, rigLeft, rigRight; // sized in prepare
    double rate = 48000.0;
    std::atomic<bool> running { false }; // the rig plays: switched on, or fading out
    bool switchedOn = false;
    float rigShare = 0.0f;            // where the fade stands: 0 the direct input, 1 the rig
    float fadePerFrame = 0.0f;        // of the whole fade
    bool inputSounded = false;        // in the last run the stage saw, with the rig off
    std::atomic<double> tail { 0.0 }; // seconds, as the last block's settings give it
    double silentFrames = 0.0;        // since the input last sounded
    std::atomic<int> latency { 0 };
};
} // namespace dunmere
