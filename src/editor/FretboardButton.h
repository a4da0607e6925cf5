#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// The button beside the settings gear that shows and hides the fretboard
// view: a small neck with a fingered dot, lit while the view is shown.
class FretboardButton : public juce::Button
{
public:
    FretboardButton();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
} // namespace dunmere
