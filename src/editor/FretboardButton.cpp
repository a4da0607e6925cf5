/*
 * Paints a miniature guitar neck as a toggle button, taking its lit look from the toggle state,
 * which a click does not flip here because JUCE leaves click toggling off by default.
 */
#include "FretboardButton.h"

#include "Theme.h"

namespace dunmere
{
FretboardButton::FretboardButton() :
    juce::Button ("Fretboard")
{
    setWantsKeyboardFocus (false);
    setTooltip ("Fretboard: where each string is played, and the chord");
}

// Drawn in fractions of the button, so it follows the window's scale.
void FretboardButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto shown = getToggleState();
    const auto area = getLocalBounds().toFloat();
    const auto W = area.getWidth();
    const auto H = area.getHeight();
    // Being pressed wins over hover and the lit state, so a shown button still dims to 150 while
    // held down.
    const auto brightness = (juce::uint8) (shouldDrawButtonAsDown ? 150 : (shouldDrawButtonAsHighlighted || shown ? 240 : 190));

    const auto neck = juce::Rectangle<float> (W * 0.08f, H * 0.3f, W * 0.84f, H * 0.4f);
    g.setColour (shown ? Theme::selectedCellFill.withAlpha (0.35f) : Theme::barFill.withAlpha (0.8f));
    g.fillRoundedRectangle (neck, H * 0.05f);
    g.setColour (Theme::whiteAt (brightness));
    // Line widths scale with the height but stop at one pixel: a height of 20 gives 0.6, drawn as
    // 1.
    g.drawRoundedRectangle (neck, H * 0.05f, juce::jmax (1.0f, H * 0.03f));

    for (int wire = 1; wire <= 3; ++wire)
    {
        const auto x = neck.getX() + neck.getWidth() * (float)wire / 4.0f;
        g.drawLine (x, neck.getY(), x, neck.getBottom(), juce::jmax (1.0f, H * 0.025f));
    }
    for (int string = 1; string <= 2; ++string)
    {
        const auto y = neck.getY() + neck.getHeight() * (float)string / 3.0f;
        g.drawLine (neck.getX(), y, neck.getRight(), y, juce::jmax (1.0f, H * 0.02f));
    }

    const auto dotRadius = H * 0.09f;
    g.setColour (Theme::fingerFill.withAlpha (brightness / 255.0f));
    // Centred at 0.375 of the neck, midway between the wires at 0.25 and 0.5, and on the upper
    // string line.
    g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius)
                       .withCentre ({ neck.getX() + neck.getWidth() * 0.375f, neck.getY() + neck.getHeight() / 3.0f }));
}
} // namespace dunmere
