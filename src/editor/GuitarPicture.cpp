#include "GuitarPicture.h"

#include <BinaryData.h>

#include <cmath>

#include "GuitarPictureGeometry.h"
#include "Theme.h"
#include "processor/DunmereAudioProcessor.h"

namespace dunmere
{
namespace
{
// Fingering markers, in inches of the pictured guitar.
constexpr float fingerRadiusInches = 0.15f;
constexpr float capoThicknessInches = 0.22f;
constexpr float capoOverhangInches = 0.12f;
constexpr float capoBehindFretInches = 0.2f; // a capo clamps just behind its fret wire
constexpr float badgeScale = 1.6f;           // a marker carrying its fret number, at the picture's edge
constexpr float badgeStagger = 2.4f;         // badge radii between neighbouring strings' badges, so they never touch
constexpr float quietestShownFinger = 0.02f; // fainter strings show no marker
constexpr float fingerLevelStep = 0.02f;     // level changes smaller than this are not repainted
constexpr float fingerPositionStep = 0.01f;  // frets
} // namespace

GuitarPicture::GuitarPicture (const DunmereAudioProcessor& shown) :
    processor (shown)
{
    setInterceptsMouseClicks (false, false);
    backgrounds[Pickup::bridge] = Theme::decodePicture (BinaryData::bg_bridge_png, BinaryData::bg_bridge_pngSize);
    backgrounds[Pickup::both] = Theme::decodePicture (BinaryData::bg_both_png, BinaryData::bg_both_pngSize);
    backgrounds[Pickup::neck] = Theme::decodePicture (BinaryData::bg_neck_png, BinaryData::bg_neck_pngSize);
}

void GuitarPicture::setBackground (Pickup::Index pickup, juce::Image picture)
{
    backgrounds[(size_t)pickup] = std::move (picture);
    repaint();
}

// The picture covers the whole area, keeping its aspect ratio and centred.
void GuitarPicture::paint (juce::Graphics& g)
{
    if (const auto& picture = background ((Pickup::Index)processor.liveParameters().pickup()); picture.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (picture, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::fillDestination);
    }

    paintFingering (g);
}

// The guitar picture's pixels in this component, as the background is drawn.
juce::AffineTransform GuitarPicture::pictureToComponent() const
{
    const juce::Rectangle<float> picture (0.0f, 0.0f, (float)GuitarPictureGeometry::pictureWidth, (float)GuitarPictureGeometry::pictureHeight);
    return juce::RectanglePlacement (juce::RectanglePlacement::fillDestination).getTransformToFit (picture, getLocalBounds().toFloat());
}

// A dot where each sounding string is stopped, fading with the string, amber
// on a slackened string; a bar across the neck at the capo. The picture shows
// the neck from about the sixth fret on: a string stopped nearer the nut (or
// open) is marked where the neck leaves the picture, with its fret number.
void GuitarPicture::paintFingering (juce::Graphics& g) const
{
    using Geometry = GuitarPictureGeometry;
    const auto toComponent = pictureToComponent();
    const auto pixelsPerInch = Geometry::pixelsPerInch * toComponent.mat00; // the placement scales without turning
    const auto radius = fingerRadiusInches * pixelsPerInch;
    const auto badgeRadius = radius * badgeScale;
    const auto visibleTop = badgeRadius * 1.3f;

    if (shownCapo > 0)
    {
        const auto y = Geometry::fretY ((float)shownCapo) - capoBehindFretInches;
        const auto bassEnd =
            juce::Point<float> (Geometry::stringX (0, y) - capoOverhangInches, y).transformedBy (Geometry::placement()).transformedBy (toComponent);
        const auto trebleEnd =
            juce::Point<float> (Geometry::stringX (5, y) + capoOverhangInches, y).transformedBy (Geometry::placement()).transformedBy (toComponent);
        g.setColour (Theme::capoFill.withAlpha (0.85f));
        g.drawLine ({ bassEnd, trebleEnd }, capoThicknessInches * pixelsPerInch);
    }

    for (int s = 0; s < stringCount; ++s)
    {
        const auto& finger = shownFingering[(size_t)s];
        if (finger.level < quietestShownFinger)
            continue;

        const auto alpha = 0.35f + 0.65f * std::sqrt (juce::jlimit (0.0f, 1.0f, finger.level));
        const auto colour = finger.slackened ? Theme::slackFingerFill : Theme::fingerFill;
        const auto centre = Geometry::fingerPoint (s, finger.fret).transformedBy (toComponent);
        if (centre.y >= visibleTop)
        {
            g.setColour (colour.withAlpha (alpha * 0.35f));
            g.fillEllipse (juce::Rectangle<float> (radius * 3.0f, radius * 3.0f).withCentre (centre));
            g.setColour (colour.withAlpha (alpha));
            g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
            continue;
        }

        const auto edgeY = visibleTop + (float)(s % 2) * badgeStagger * badgeRadius;
        const auto edge = Geometry::fingerPoint (s, visibleFretPosition (s, edgeY)).transformedBy (toComponent);
        const auto badge = juce::Rectangle<float> (badgeRadius * 2.0f, badgeRadius * 2.0f).withCentre (edge);
        g.setColour (colour.withAlpha (alpha));
        g.fillEllipse (badge);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.setFont (Theme::boldFont (badgeRadius * 1.25f));
        g.drawText (juce::String (juce::roundToInt (finger.fret)), badge, juce::Justification::centred, false);
    }
}

// The fret position at which a string's marker reaches the given height of
// this component, found along the neck.
float GuitarPicture::visibleFretPosition (int string, float componentY) const
{
    const auto toComponent = pictureToComponent();
    auto nearNut = 0.0f;
    auto nearBody = (float)GuitarPictureGeometry::fretCount;
    for (int step = 0; step < 24; ++step)
    {
        const auto middle = 0.5f * (nearNut + nearBody);
        if (GuitarPictureGeometry::fingerPoint (string, middle).transformedBy (toComponent).y < componentY)
            nearNut = middle;
        else
            nearBody = middle;
    }
    return nearBody;
}

void GuitarPicture::pollFingering()
{
    auto changed = false;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto now = processor.fingering.read (s);
        auto& shown = shownFingering[(size_t)s];
        const auto visibleNow = now.level >= quietestShownFinger;
        const auto visibleBefore = shown.level >= quietestShownFinger;
        if (visibleNow != visibleBefore || (visibleNow && (std::abs (now.level - shown.level) >= fingerLevelStep ||
                                                           std::abs (now.fret - shown.fret) >= fingerPositionStep || now.slackened != shown.slackened)))
        {
            shown = now;
            changed = true;
        }
    }

    if (const auto capo = processor.liveParameters().capo(); capo != shownCapo)
    {
        shownCapo = capo;
        changed = true;
    }

    if (changed)
        repaint();
}
} // namespace dunmere
