#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// Makes a rotary slider paint nothing, so the panel under it can draw the knob picture itself.
class InvisibleRotaryLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};
} // namespace dunmere
