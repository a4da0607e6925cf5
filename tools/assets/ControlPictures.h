#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dunmere
{
// The editor's square control pictures, 1280 x 1280 on transparent ground,
// and the maker's mark.
juce::Image drawKnobBase();
juce::Image drawKnobCap (const juce::String& word);
juce::Image drawSettingsIcon();
juce::Image drawMakersLogo(); // 775 x 640, white
} // namespace dunmere
