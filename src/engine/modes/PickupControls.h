#pragma once

namespace dunmere
{
// The four raw pickup-control values (0..10, 10 fully open), read once per
// block from the parameters and passed with every string render call.
struct PickupControls
{
    float bridgeVolume = 10.0f;
    float bridgeTone = 10.0f;
    float neckVolume = 10.0f;
    float neckTone = 10.0f;
};
} // namespace dunmere
