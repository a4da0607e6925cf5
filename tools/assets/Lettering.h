#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dunmere
{
// A small geometric letterform drawn from strokes, so that the pictures carry
// their words without depending on the fonts of the machine that draws them.
// It knows the letters of the instrument's words: O R V A L E N T and o n e l u m.
namespace lettering
{
// The filled outline of a word, its capital height centred on the point.
// weight is the stroke width and tracking extra space between letters, both
// as fractions of the capital height.
juce::Path centredWord (const juce::String& word, float capHeight, float weight, float tracking, juce::Point<float> centre);
} // namespace lettering
} // namespace dunmere
