/*
 * Draws the auto-sustain switch by hand: background, label, then a track and a thumb whose side
 * and colours follow the toggle state. The click handling is left to JUCE's toggle button, and
 * paintButton() only reads the state. Sizes are fixed pixels, not design units, and are held at
 * zero or above for a very small button.
 */
#include "AutoSustainButton.h"

#include "Theme.h"

namespace dunmere
{
AutoSustainButton::AutoSustainButton()
{
    setClickingTogglesState (true);
    // A click must not take the keyboard focus away from the component that has it.
    setWantsKeyboardFocus (false);
    setTooltip ("Note Off adds no extra hand damping; the physical string decays naturally.");
}

void AutoSustainButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 9.0f;
    constexpr float textIndent = 13.0f;
    constexpr float switchWidth = 72.0f;
    constexpr float trackInsetX = 8.0f;
    constexpr float trackInsetY = 9.0f;
    constexpr float thumbInset = 4.0f;

    const auto W = (float)getWidth();
    const auto H = (float)getHeight();
    const auto on = getToggleState();

    // The cast selects the overload that takes alpha from 0 to 255; the other one takes a fraction
    // from 0 to 1.
    g.setColour (Theme::barFill.withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 250 : 237)));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, cornerSize);

    g.setColour (Theme::whiteAt (shouldDrawButtonAsHighlighted ? 245 : 214));
    g.setFont (Theme::boldFont (14.0f));
    g.drawText ("AUTO SUSTAIN",
                juce::Rectangle<float> { textIndent, 0.0f, juce::jmax (0.0f, W - 2.0f * textIndent), juce::jmax (0.0f, H) },
                juce::Justification::centredLeft,
                false);

    const auto sw = juce::jmin (W, switchWidth);
    // With a width of 200 the track starts at 200 - 72 + 8 = 136, is 72 - 16 = 56 wide and so ends
    // 8 pixels before the right edge.
    const juce::Rectangle<float> track {
        W - sw + trackInsetX, trackInsetY, juce::jmax (0.0f, sw - 2.0f * trackInsetX), juce::jmax (0.0f, H - 2.0f * trackInsetY)
    };
    g.setColour (on ? Theme::switchTrackOn : Theme::switchTrackOff);
    g.fillRoundedRectangle (track, track.getHeight() * 0.5f);

    const auto thumbDiameter = track.getHeight() - 2.0f * thumbInset;
    const auto thumbLeft = on ? track.getRight() - thumbDiameter - thumbInset : track.getX() + thumbInset;
    g.setColour (on ? Theme::switchThumbOn : Theme::switchThumbOff);
    g.fillEllipse (thumbLeft, track.getY() + thumbInset, thumbDiameter, thumbDiameter);
}
} // namespace dunmere
