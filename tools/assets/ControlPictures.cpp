#include "ControlPictures.h"
#include "Lettering.h"
#include "PictureTools.h"

#include <cmath>

namespace dunmere
{
namespace
{
using Point = juce::Point<float>;

constexpr int controlSize = 1280;
constexpr float centre = controlSize * 0.5f;
const Point middle { centre, centre };

// Knob geometry, shared by the base and the caps so that they line up.
constexpr float baseRadius = 600.0f;
constexpr float rimInnerRadius = 500.0f;
constexpr float capRadius = 430.0f;
constexpr float capRingWidth = 36.0f;
constexpr float pointerOuterRadius = 590.0f;
constexpr float pointerWidth = 20.0f;
constexpr float wordCapHeight = 112.0f;

// The knob's travel, clockwise from twelve o'clock: from half past seven to half past four.
constexpr float sweepStart = 1.25f * juce::MathConstants<float>::pi;
constexpr float sweepLength = 1.5f * juce::MathConstants<float>::pi;
constexpr int tickCount = 11;

constexpr int logoWidth = 775;
constexpr int logoHeight = 640;

juce::Path disc (Point c, float radius)
{
    juce::Path p;
    p.addEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

juce::Path ring (Point c, float outer, float inner)
{
    auto p = disc (c, outer);
    p.addEllipse (c.x - inner, c.y - inner, 2.0f * inner, 2.0f * inner);
    p.setUsingNonZeroWinding (false);
    return p;
}

Point onCircle (float radius, float clockwiseFromTwelve)
{
    return middle + Point (radius * std::sin (clockwiseFromTwelve), -radius * std::cos (clockwiseFromTwelve));
}

juce::Image canvas() { return picturetools::transparentImage (controlSize, controlSize); }
} // namespace

// A light disc inside a darker, shaded metal rim that carries the scale: eleven
// ticks over the knob's travel, longer at 0, 5 and 10.
juce::Image drawKnobBase()
{
    auto image = canvas();
    juce::Graphics g (image);

    picturetools::drawSoftShape (g, disc (middle + Point (0.0f, 14.0f), baseRadius), juce::Colours::black.withAlpha (0.55f), 14, {}, image.getBounds());

    juce::ColourGradient rim (juce::Colour (0xff9a9ea4), 0.0f, centre - baseRadius, juce::Colour (0xff3b3e43), 0.0f, centre + baseRadius, false);
    rim.addColour (0.5, juce::Colour (0xff63676d));
    g.setGradientFill (rim);
    g.fillPath (disc (middle, baseRadius));

    // A turned-metal sheen: light falling on the upper left and lower right of the rim.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f),
                                centre - baseRadius,
                                centre - baseRadius,
                                juce::Colours::white.withAlpha (0.0f),
                                centre + baseRadius,
                                centre + baseRadius,
                                false);
    sheen.addColour (0.28, juce::Colours::white.withAlpha (0.22f));
    sheen.addColour (0.5, juce::Colours::white.withAlpha (0.0f));
    sheen.addColour (0.74, juce::Colours::white.withAlpha (0.12f));
    g.setGradientFill (sheen);
    g.fillPath (ring (middle, baseRadius, rimInnerRadius));

    g.setColour (juce::Colour (0xff202225));
    g.strokePath (disc (middle, baseRadius - 4.0f), juce::PathStrokeType (8.0f));

    for (int tick = 0; tick < tickCount; ++tick)
    {
        const auto angle = sweepStart + sweepLength * (float)tick / (float)(tickCount - 1);
        const auto major = tick % 5 == 0;
        juce::Path mark;
        mark.startNewSubPath (onCircle (major ? 508.0f : 528.0f, angle));
        mark.lineTo (onCircle (584.0f, angle));
        g.setColour (juce::Colour (0xfff2f2ef).withAlpha (major ? 1.0f : 0.8f));
        g.strokePath (mark, juce::PathStrokeType (major ? 22.0f : 14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The light disc, slightly domed, with a fine dark edge where it meets the rim.
    juce::ColourGradient face (
        juce::Colour (0xfff0efeb), centre - 120.0f, centre - 160.0f, juce::Colour (0xffb9b8b3), centre - 120.0f + 560.0f, centre - 160.0f, true);
    g.setGradientFill (face);
    g.fillPath (disc (middle, rimInnerRadius));
    g.setColour (juce::Colour (0xff2a2c2f));
    g.strokePath (disc (middle, rimInnerRadius), juce::PathStrokeType (6.0f));
    return image;
}

// A white disc with a black ring, the word across its middle and a thin
// pointer from the top of the disc outward over the base's scale. Drawn at
// twelve o'clock; the editor turns it to show the value.
juce::Image drawKnobCap (const juce::String& word)
{
    auto image = canvas();
    juce::Graphics g (image);

    picturetools::drawSoftShape (g, disc (middle + Point (0.0f, 10.0f), capRadius), juce::Colours::black.withAlpha (0.5f), 12, {}, image.getBounds());

    juce::ColourGradient face (juce::Colours::white, centre, centre - 200.0f, juce::Colour (0xffd9d9d5), centre, centre + capRadius, true);
    face.addColour (0.7, juce::Colour (0xfff6f6f3));
    g.setGradientFill (face);
    g.fillPath (disc (middle, capRadius));

    g.setColour (juce::Colour (0xff0e0e0f));
    g.fillPath (ring (middle, capRadius, capRadius - capRingWidth));

    juce::Path pointer;
    pointer.startNewSubPath (centre, centre - capRadius + 6.0f);
    pointer.lineTo (centre, centre - pointerOuterRadius);
    g.setColour (juce::Colour (0xff0e0e0f));
    g.strokePath (pointer, juce::PathStrokeType (pointerWidth + 10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white);
    g.strokePath (pointer, juce::PathStrokeType (pointerWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (0xff111112));
    g.fillPath (lettering::centredWord (word, wordCapHeight, 0.17f, 0.02f, middle));
    return image;
}

// A grey gear with eight teeth around a black hub.
juce::Image drawSettingsIcon()
{
    auto image = canvas();
    juce::Graphics g (image);

    constexpr int teeth = 8;
    constexpr float tipRadius = 600.0f;
    constexpr float rootRadius = 455.0f;
    constexpr float tipHalfAngle = 0.2f; // radians either side of a tooth's centre
    constexpr float rootHalfAngle = 0.3f;
    constexpr float hubRadius = 215.0f;

    juce::Path gear;
    for (int tooth = 0; tooth < teeth; ++tooth)
    {
        const auto centreAngle = juce::MathConstants<float>::twoPi * (float)tooth / (float)teeth;
        const auto points = { onCircle (rootRadius, centreAngle - rootHalfAngle),
                              onCircle (tipRadius, centreAngle - tipHalfAngle),
                              onCircle (tipRadius, centreAngle + tipHalfAngle),
                              onCircle (rootRadius, centreAngle + rootHalfAngle) };
        for (auto p : points)
        {
            if (tooth == 0 && p == *points.begin())
                gear.startNewSubPath (p);
            else
                gear.lineTo (p);
        }
    }
    gear.closeSubPath();
    gear = gear.createPathWithRoundedCorners (34.0f);

    picturetools::drawSoftShape (g, gear, juce::Colours::black.withAlpha (0.45f), 10, { 0.0f, 12.0f }, image.getBounds());

    juce::ColourGradient metal (
        juce::Colour (0xffd0d3d8), centre - 400.0f, centre - 500.0f, juce::Colour (0xff6f737a), centre + 400.0f, centre + 500.0f, false);
    g.setGradientFill (metal);
    g.fillPath (gear);
    g.setColour (juce::Colour (0xff3e4146));
    g.strokePath (gear, juce::PathStrokeType (6.0f));

    // A recessed ring around the hub, then the hub itself.
    g.setColour (juce::Colour (0xff8a8e95));
    g.fillPath (ring (middle, hubRadius + 70.0f, hubRadius + 40.0f));
    g.setColour (juce::Colour (0xff050505));
    g.fillPath (disc (middle, hubRadius));
    return image;
}

// The maker's mark in white: a plectrum over three strings inside a ring,
// above the name.
juce::Image drawMakersLogo()
{
    auto image = picturetools::transparentImage (logoWidth, logoHeight);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);

    const Point emblemCentre { logoWidth * 0.5f, 232.0f };
    constexpr float ringOuter = 196.0f;
    constexpr float ringInner = 154.0f;
    g.fillPath (ring (emblemCentre, ringOuter, ringInner));

    for (auto y : { -66.0f, -4.0f, 58.0f })
    {
        const auto halfChord = std::sqrt (ringInner * ringInner - y * y) + 4.0f;
        g.fillRect (juce::Rectangle<float> (emblemCentre.x - halfChord, emblemCentre.y + y - 9.0f, 2.0f * halfChord, 18.0f));
    }

    // A plectrum, point down, with gently swelling sides; a gap around it
    // lets it sit over the strings.
    juce::Path pick;
    const auto at = [&] (float x, float y) { return emblemCentre + Point (x * 0.8f, y * 0.8f + 8.0f); };
    pick.startNewSubPath (at (-60.0f, -112.0f));
    pick.lineTo (at (60.0f, -112.0f));
    pick.cubicTo (at (130.0f, -112.0f), at (132.0f, -40.0f), at (92.0f, 10.0f));
    pick.lineTo (at (24.0f, 100.0f));
    pick.quadraticTo (at (0.0f, 128.0f), at (-24.0f, 100.0f));
    pick.lineTo (at (-92.0f, 10.0f));
    pick.cubicTo (at (-132.0f, -40.0f), at (-130.0f, -112.0f), at (-60.0f, -112.0f));
    pick.closeSubPath();

    juce::Path gap;
    juce::PathStrokeType (30.0f).createStrokedPath (gap, pick);
    gap.addPath (pick);
    picturetools::erase (image, gap);
    g.fillPath (pick);

    g.fillPath (lettering::centredWord ("ORVALEN", 92.0f, 0.17f, 0.14f, { logoWidth * 0.5f, 560.0f }));
    return image;
}
} // namespace dunmere
