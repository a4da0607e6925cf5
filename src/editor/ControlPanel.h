#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "DesignScale.h"

namespace dunmere
{
// The instrument's logo and name at the top left, and under them the dark
// panel the knobs, the guitar's setup and the strum controls sit on.
class ControlPanel : public juce::Component
{
public:
    ControlPanel();

    const juce::Image& logo() const { return logoImage; }
    void setLogo (juce::Image picture);

    void place (const DesignScale& window);

    void paint (juce::Graphics& g) override;

private:
    DesignScale design;
    juce::Image logoImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel)
};
} // namespace dunmere
