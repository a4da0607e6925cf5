#pragma once

namespace dunmere
{
// One run of frames on its way from the sound sources to the host. The
// strings and the recordings arrive as one mono signal; stereo sources (the
// pick scrapes) arrive beside it as a pair that the mono signal is added to
// only when the run is written out, so that each part is scaled on its own.
struct StageRun
{
    float* mono = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    int length = 0;
    // Whether left and right carry frames in this run; while false they hold
    // nothing worth reading and count as silence.
    bool stereoSounding = false;
};

// A processing stage after the sound sources. A stage reads the mono signal
// and writes it back (mono out), or puts what it makes into the stereo pair
// (stereo out: written, not added, while the pair is not yet sounding).
// reset and process run on the audio thread: they neither allocate, lock
// nor wait.
class Stage
{
public:
    virtual ~Stage() = default;

    // Before the first run and whenever the sample rate changes; longest
    // runs at most maxRunFrames long. Leaves the stage at rest.
    virtual void prepare (double sampleRate, int maxRunFrames) = 0;
    // Forgets everything the stage still holds of earlier runs.
    virtual void reset() = 0;
    virtual void process (StageRun& run) = 0;

    // True when silence in gives silence out: a run of positive zeros would
    // come out as positive zeros and leave the stage as it is. A block loop
    // may then skip the run without changing a bit of the output.
    virtual bool atRest() const = 0;
    // How long the stage goes on sounding after its input falls silent, for
    // the host's tail.
    virtual double tailSeconds() const = 0;
};
} // namespace dunmere
