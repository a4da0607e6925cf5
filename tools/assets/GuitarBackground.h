#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dunmere
{
// Which pickup of the pictured guitar carries the cyan glow.
enum class PickupGlow
{
    bridge,
    both,
    neck
};

// The editor's 1448 x 1086 opaque background: a dark textured backdrop with
// a sunburst single-cutaway guitar on the right half, plain ground on the left
// for the control panel, and the chosen pickup or pickups outlined in cyan.
juce::Image drawGuitarBackground (PickupGlow glow);
} // namespace dunmere
