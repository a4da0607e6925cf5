/*
 * Paints the dark backing panel, the logo and the instrument's name, in that order. The logo is
 * decoded from the embedded data at construction and can be replaced with setLogo(). place() sets
 * the bounds and the scale that paint() works with, so it must follow every change of window size.
 */
#include "ControlPanel.h"

#include <BinaryData.h>

#include "Theme.h"

namespace dunmere
{
ControlPanel::ControlPanel()
{
    // Neither this component nor its children take the mouse, so clicks reach whatever lies
    // beneath it.
    setInterceptsMouseClicks (false, false);
    logoImage = Theme::decodePicture (BinaryData::orvalen_logo_white_png, BinaryData::orvalen_logo_white_pngSize);
}

void ControlPanel::setLogo (juce::Image picture)
{
    logoImage = std::move (picture);
    repaint();
}

// From the window's corner to just past the name and the panel's outline.
void ControlPanel::place (const DesignScale& window)
{
    setBounds (window.rect (0, 0, 480, 690));
    // Taken from the rounded bounds just set, so paint() can use window design units although it
    // draws from its own corner.
    design = window.within (getBounds());
}

void ControlPanel::paint (juce::Graphics& g)
{
    const auto s = design.scale();
    const auto panel = design.area (35, 145, 395, 540);

    g.setColour (Theme::controlPanelFill);
    g.fillRoundedRectangle (panel, 15.0f * s);
    g.setColour (Theme::whiteAt (31));
    g.drawRoundedRectangle (panel, 15.0f * s, s);

    // A picture that could not be decoded leaves the space empty and the rest is still painted.
    if (logoImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        const auto box = design.rect (36, 31, 88, 74);
        g.drawImageWithin (logoImage, box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::RectanglePlacement::centred);
    }

    g.setColour (Theme::whiteAt (245));
    g.setFont (Theme::boldFont (25.0f * s));
    g.drawText ("Tessaly Dunmere", design.area (138, 52, 340, 34), juce::Justification::centredLeft, false);
}
} // namespace dunmere
