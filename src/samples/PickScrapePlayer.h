#pragma once

// The two embedded pick-scrape recordings, played in stereo by keyswitch.
// Silent placeholder with the operations the processor calls.
enum class PickScrapeKind
{
    shortScrape,
    longScrape
};

class PickScrapePlayer
{
public:
    void prepare (double hostSampleRate);
    void reset();
    void trigger (PickScrapeKind kind, float velocity);
    void release (PickScrapeKind kind);
    void renderNextFrame (float* out);
};
