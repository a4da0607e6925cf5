/*
 * Draws an icon that turns with a speed eased towards a target. A regular caller drives
 * advanceSpin, which updates the speed from the hover state and passes the new angle through
 * setSpin to the next paint.
 */
#include "SettingsButton.h"

#include <cmath>

#include "Theme.h"

namespace dunmere
{
namespace
{
constexpr float spinTargetSpeed = 7.853982f; // radians per second while hovered, 2.5 pi
constexpr float spinSmoothing = 0.13f;       // share of the distance to the target taken per tick
constexpr float spinMinimumSpeed = 0.002f;   // radians per second; slower counts as stopped
constexpr float ticksPerSecond = 60.0f;
constexpr float fullTurn = 6.2831855f; // radians
} // namespace

SettingsButton::SettingsButton() :
    juce::Button ("Settings")
{
    setWantsKeyboardFocus (false);
    setTooltip ("Settings and articulations");
}

void SettingsButton::setIcon (juce::Image newIcon)
{
    std::swap (iconImage, newIcon);
    repaint();
}

void SettingsButton::setSpin (Spin newSpin)
{
    currentSpin = newSpin;
    repaint();
}

void SettingsButton::advanceSpin()
{
    // From rest, the first hovered tick gives 7.854 * 0.13, about 1.02 radians per second, and
    // turns the icon by 0.017. After leaving at full speed, about 60 ticks pass before it counts
    // as stopped and the repaints end.
    const auto targetSpeed = isMouseOver (false) ? spinTargetSpeed : 0.0f;
    currentSpin.speed += (targetSpeed - currentSpin.speed) * spinSmoothing;

    if (std::abs (currentSpin.speed) > spinMinimumSpeed)
        setSpin ({ std::fmod (currentSpin.angle + currentSpin.speed / ticksPerSecond, fullTurn), currentSpin.speed });
}

void SettingsButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Also keeps the divisions below from meeting a width or height of zero.
    if (iconImage.isNull())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (shouldDrawButtonAsDown ? 0.72f : (shouldDrawButtonAsHighlighted ? 1.0f : 0.92f));

    const auto W = (float)getWidth();
    const auto H = (float)getHeight();
    // The smaller ratio keeps the whole icon inside: 80 by 100 in a 40 by 40 button scales by 0.4.
    const auto fit = juce::jmin (W / (float)iconImage.getWidth(), H / (float)iconImage.getHeight());
    g.drawImageTransformed (iconImage, Theme::spinAndFit (iconImage, currentSpin.angle, fit, fit, W * 0.5f, H * 0.5f));
}
} // namespace dunmere
