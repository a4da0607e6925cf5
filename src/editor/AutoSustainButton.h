#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LearnableControl.h"

namespace dunmere
{
// The auto-sustain on/off switch: a label on the left and a sliding thumb on the right.
class AutoSustainButton : public LearnableControl<juce::ToggleButton>
{
public:
    AutoSustainButton();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
} // namespace dunmere
