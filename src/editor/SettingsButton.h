#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// The gear in the top-right corner that opens and closes the settings panel.
// Its icon spins up while the pointer is over it and coasts to rest after.
class SettingsButton : public juce::Button
{
public:
    SettingsButton();

    void setIcon (juce::Image newIcon);
    const juce::Image& icon() const { return iconImage; }

    // How far the icon is turned and how fast it turns.
    struct Spin
    {
        float angle = 0.0f; // radians
        float speed = 0.0f; // radians per second
    };

    const Spin& spin() const { return currentSpin; }
    void setSpin (Spin newSpin);

    // One tick of the editor's 60 Hz timer: eases the speed towards spinning
    // while hovered and towards rest otherwise, and turns the icon on.
    void advanceSpin();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image iconImage;
    Spin currentSpin;
};
} // namespace dunmere
