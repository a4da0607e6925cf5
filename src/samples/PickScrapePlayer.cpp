#include "PickScrapePlayer.h"

void PickScrapePlayer::prepare (double) {}
void PickScrapePlayer::reset() {}
void PickScrapePlayer::trigger (PickScrapeKind, float) {}
void PickScrapePlayer::release (PickScrapeKind) {}

void PickScrapePlayer::renderNextFrame (float* out)
{
    out[0] = 0.0f;
    out[1] = 0.0f;
}
