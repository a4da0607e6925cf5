/*
 * Paints an electric guitar on a dark textured backdrop, with a cyan glow round one or both
 * pickups. The layers go on back to front, and each painter covers part of what the earlier ones
 * left. Guitar parts are laid out in inches, with y at 0 at the tail and falling towards the nut,
 * and placement() maps them to pixels. Vector drawing goes through the Graphics while the texture
 * passes change the pixels of the same image, so a texture pass has to run after its own base
 * colour and before the details that should stay plain.
 */
#include "GuitarBackground.h"
#include "PictureTools.h"
#include "editor/GuitarPictureGeometry.h"

#include <array>
#include <cmath>

namespace dunmere
{
namespace
{
using Point = juce::Point<float>;

using Geometry = GuitarPictureGeometry;
constexpr int width = Geometry::pictureWidth;
constexpr int height = Geometry::pictureHeight;

// Laid out in inches as the geometry describes; the neck, frets and strings
// come from it, the rest of the guitar is drawn around them.
constexpr float pixelsPerInch = Geometry::pixelsPerInch;
constexpr float bridgeY = Geometry::bridgeY;
constexpr float stopbarY = -4.4f;
constexpr float nutY = Geometry::nutY;
constexpr int fretCount = Geometry::fretCount;
// The neck pickup's ring ends at y = -12.95, which leaves 0.3 inch before the fingerboard at
// -13.25. The glow outline, 0.12 inch further out, still fits in that gap; moving either value can
// push it under the board, which is painted later.
constexpr float bridgePickupY = bridgeY - 1.45f;
constexpr float neckPickupY = -11.95f;
constexpr float fingerboardEndY = -13.25f;
constexpr float neckWidthAtNut = 1.69f;
constexpr float neckWidthAtBody = 2.2f;

const juce::Colour backdrop { 0xff26282b };
const juce::Colour glowCyan { 0xff3ee8ff };
const juce::Colour binding { 0xfff0e4c4 };
const juce::Colour chrome { 0xffd4d7db };

// The transform given to fillPath moves the path but not the fill. A gradient written in inches
// therefore needs the same transform here, or its colours would be spread over a few pixels near
// the picture's origin.
juce::FillType gradientFill (const juce::ColourGradient& gradient, const juce::AffineTransform& transform)
{
    juce::FillType fill (gradient);
    fill.transform = transform;
    return fill;
}

juce::AffineTransform placement() { return Geometry::placement(); }

// Stroke widths are given in inches like everything else; the framework
// strokes after transforming, in pixels.
juce::PathStrokeType strokeInInches (float widthInInches, juce::PathStrokeType::EndCapStyle ends = juce::PathStrokeType::butt)
{
    return juce::PathStrokeType (widthInInches * pixelsPerInch, juce::PathStrokeType::curved, ends);
}

// Works on its own copy, so the caller's outline stays in inches. It is needed for drawSoftShape,
// which takes no transform and has to be given pixels.
juce::Path placed (juce::Path path, const juce::AffineTransform& transform)
{
    path.applyTransform (transform);
    return path;
}

// Body outline: the bass side (negative x) from the tail up to the neck, the
// cutaway and horn on the treble side, back down to the tail.
juce::Path bodyOutline()
{
    // Up to y = -10.45 the points mirror each other about x = 0, for example (-5.7, -9.35) and
    // (5.7, -9.35), so lower-bout points have to be changed in pairs. Beyond that the two sides
    // differ.
    return picturetools::smoothClosedPath ({
        { 0.0f, 0.0f },     { -3.2f, -0.86f },  { -5.24f, -2.73f },  { -6.3f, -5.29f },   { -6.3f, -7.51f },   { -5.7f, -9.35f },  { -5.0f, -10.45f },
        { -4.72f, -11.3f }, { -4.8f, -12.4f },  { -4.74f, -14.19f }, { -3.82f, -15.96f }, { -2.46f, -17.06f }, { -1.1f, -17.53f }, { -0.5f, -17.3f },
        { 0.3f, -15.6f },   { 1.15f, -13.75f }, { 1.75f, -13.5f },   { 2.25f, -14.0f },   { 2.6f, -14.9f },    { 2.85f, -15.8f },  { 3.3f, -16.15f },
        { 3.8f, -15.75f },  { 4.25f, -14.9f },  { 4.62f, -13.7f },   { 4.72f, -12.4f },   { 4.68f, -11.3f },   { 5.0f, -10.45f },  { 5.7f, -9.35f },
        { 6.3f, -7.51f },   { 6.3f, -5.29f },   { 5.24f, -2.73f },   { 3.2f, -0.86f },
    });
}

// Tapers linearly from 0.845 inch at the nut to 1.1 at the end of the board. The fraction is not
// clamped, so a y past the nut continues the same straight edge, slightly narrower; the neck, its
// binding and the frets all rely on this to line up.
float neckHalfWidth (float y)
{
    const auto t = (y - nutY) / (fingerboardEndY - nutY);
    return 0.5f * (neckWidthAtNut + (neckWidthAtBody - neckWidthAtNut) * t);
}

juce::Path neckOutline()
{
    // The board runs one inch past the nut. paintNeck's binding and paintStrings use the same nutY
    // - 1, so the three have to change together.
    const auto top = nutY - 1.0f;
    juce::Path p;
    p.startNewSubPath (-neckHalfWidth (top), top);
    p.lineTo (neckHalfWidth (top), top);
    p.lineTo (neckHalfWidth (fingerboardEndY), fingerboardEndY);
    p.lineTo (-neckHalfWidth (fingerboardEndY), fingerboardEndY);
    p.closeSubPath();
    return p;
}

float fretY (int fret) { return Geometry::fretY ((float)fret); }

float stringX (int string, float y) { return Geometry::stringX (string, y); }

// The ring, the glow outline and the halo's area are all derived from this rectangle, which keeps
// them concentric when its size changes.
juce::Rectangle<float> ringBounds (float centreY) { return { -1.72f, centreY - 1.0f, 3.44f, 2.0f }; }

// Unlike the guitar, the backdrop is laid out in picture pixels: the light is centred on (1030,
// 470) and reaches its darkest colour 1050 pixels away. This has to run first, since its fills
// cover the whole image.
void paintBackdrop (juce::Graphics& g, juce::Image& image)
{
    g.fillAll (backdrop);

    // A soft light behind the guitar, falling off into the corners.
    juce::ColourGradient light (juce::Colour (0xff3b3e43), 1030.0f, 470.0f, juce::Colour (0xff1b1c1f), 1030.0f + 1050.0f, 470.0f, true);
    light.addColour (0.45, juce::Colour (0xff2c2f33));
    g.setGradientFill (light);
    g.fillAll();

    // Pebbled covering: a fine height field lit from the top left, with a
    // broad, faint mottling on top.
    const auto grain = picturetools::smoothNoise (width, height, 1, 0x7e11a5);
    // The mottling is made at an eighth of the picture's size and read with x / 8 and y / 8, so
    // one cell serves a block of 8 by 8 pixels.
    const auto mottle = picturetools::smoothNoise (width / 8, height / 8, 6, 0x39c0de);
    picturetools::shadePixels (image,
                               [&] (int x, int y)
                               {
                                   // The difference is taken across the diagonal, so a flat patch
                                   // gives 0 and no change. A difference of 0.5 with a mottle of
                                   // 0.7 gives 1 + 0.045 + 0.01 = 1.055. At the picture's borders
                                   // the lookups go one step outside, to -1 or width, which
                                   // Field::at has to accept.
                                   const auto relief = grain.at (x - 1, y - 1) - grain.at (x + 1, y + 1);
                                   const auto broad = mottle.at (x / 8, y / 8) - 0.5f;
                                   return 1.0f + 0.09f * relief + 0.05f * broad;
                               });
}

void paintShadow (juce::Graphics& g)
{
    juce::Path silhouette = bodyOutline();
    // Body and neck are joined into one silhouette before the shadow is drawn. Two separate
    // shadows at 0.62 would add up to about 0.86 where the neck crosses the body and show a darker
    // patch.
    silhouette.addPath (neckOutline());
    silhouette.applyTransform (placement());
    picturetools::drawSoftShape (g, silhouette, juce::Colours::black.withAlpha (0.62f), 16, { 14.0f, 20.0f }, { 0, 0, width, height });
}

// Book-matched flame figure: stripes across the body that meet in a shallow
// chevron at the centre seam, waver slowly, and come and go in strength.
float flameFigure (float x, float y, const picturetools::Field& waver, const picturetools::Field& strength)
{
    // Taking the absolute value of x is what mirrors the figure about the seam. The offsets and
    // scales keep the indices inside the 180 by 200 fields made in paintBody: |x| up to 6.3 gives
    // u from 84 to 159, and y from -17.53 to 0 gives v from 4 to 180.
    const auto u = (int)((std::abs (x) + 7.0f) * 12.0f);
    const auto v = (int)((y + 18.0f) * 10.0f);
    // The stripes repeat every 0.34 inch along y. The slope of 0.22 moves them 1.1 inches at |x| =
    // 5, a little over three stripes, which makes the chevron; the waver term bends them by up to
    // 0.45 inch either way for noise between 0 and 1.
    const auto across = y + 0.22f * std::abs (x) + 0.9f * (waver.at (u, v) - 0.5f);
    const auto stripe = std::sin (across * juce::MathConstants<float>::twoPi / 0.34f);
    // A power below 1 broadens the crests, so 0.5 becomes 0.62. It is taken of the magnitude and
    // the sign put back afterwards, because a negative base with a fractional exponent gives NaN.
    const auto shaped = std::copysign (std::pow (std::abs (stripe), 0.7f), stripe);
    // The figure vanishes where strength is below 0.19 and is full above 0.81; a strength of 0.5
    // gives half.
    return shaped * juce::jlimit (0.0f, 1.0f, 1.6f * strength.at (u, v) - 0.3f);
}

// Works in a fixed order: burst, flame figure, binding, gloss. The figure changes pixels already
// in the image, so drawing the binding afterwards keeps the stripes out of it.
void paintBody (juce::Graphics& g, juce::Image& image)
{
    const auto transform = placement();
    auto body = bodyOutline();

    // Sunburst: amber centre, through orange and red into a near-black edge.
    juce::ColourGradient burst (juce::Colour (0xfff6c158), 0.0f, -6.2f, juce::Colour (0xff130504), 0.0f, -6.2f + 7.6f, true);
    burst.addColour (0.30, juce::Colour (0xffeea63a));
    burst.addColour (0.52, juce::Colour (0xffd06a22));
    burst.addColour (0.68, juce::Colour (0xff9a3414));
    burst.addColour (0.82, juce::Colour (0xff4a1609));
    burst.addColour (0.93, juce::Colour (0xff220a05));
    // Turns the round gradient into an upright ellipse: its centre goes to the origin, y is
    // stretched by 1.32, and the centre is put down again at y = -7.4. The radius stays 7.6 across
    // and becomes about 10 along the body. The widest edge, 6.3 inches out, thus falls at 6.3 /
    // 7.6 = 0.83, just past the dark stop at 0.82.
    const auto stretch = juce::AffineTransform::translation (0.0f, 6.2f).scaled (1.0f, 1.32f).translated (0.0f, -7.4f);
    g.setFillType (gradientFill (burst, stretch.followedBy (transform)));
    g.fillPath (body, transform);

    // The figure lives only inside the body, and shows most in the light centre.
    const auto inverse = transform.inverted();
    const auto waver = picturetools::smoothNoise (180, 200, 6, 0x51ab07);
    const auto strength = picturetools::smoothNoise (180, 200, 9, 0x0f77c3);
    // The mask is filled with the same path and transform as the burst, so its antialiased edge
    // matches the body's. The inner block ends the mask's Graphics before its pixels are read.
    auto bodyMask = picturetools::transparentImage (width, height);
    {
        juce::Graphics mask (bodyMask);
        mask.setColour (juce::Colours::white);
        mask.fillPath (body, transform);
    }
    const juce::Image::BitmapData maskPixels (bodyMask, juce::Image::BitmapData::readOnly);
    picturetools::shadePixels (image,
                               [&] (int px, int py)
                               {
                                   const auto coverage = maskPixels.getPixelColour (px, py).getFloatAlpha();
                                   // Most of the work is skipped outside the body, and a result of
                                   // 1 leaves those pixels as they are. Along the edge the partial
                                   // coverage fades the figure out instead of cutting it off.
                                   if (coverage <= 0.0f)
                                       return 1.0f;
                                   auto local = Point ((float)px, (float)py);
                                   inverse.transformPoint (local.x, local.y);
                                   // The figure lies between -1 and 1, so at full coverage the
                                   // factor stays between 0.94 and 1.06.
                                   return 1.0f + coverage * 0.06f * flameFigure (local.x, local.y, waver, strength);
                               });

    // Cream binding along the top's edge, a dark line for the body's side.
    g.setColour (juce::Colour (0xff0d0605));
    // Both strokes are centred on the outline, so the 0.09 inch of cream leaves 0.005 inch of dark
    // showing on either side. Drawn the other way round, the dark stroke would hide the cream.
    g.strokePath (body, strokeInInches (0.1f), transform);
    g.setColour (binding);
    g.strokePath (body, strokeInInches (0.09f), transform);

    // Gloss: a broad soft reflection on the lower bout and a sharper streak.
    g.saveState();
    // The clip keeps the rectangle and the streak below from spilling past the body. It has to be
    // undone by restoreState, or all later painting through this Graphics would be confined to the
    // body as well.
    g.reduceClipRegion (body, transform);
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.20f), -2.2f, -4.4f, juce::Colours::white.withAlpha (0.0f), -2.2f + 3.8f, -4.4f, true);
    g.setFillType (gradientFill (sheen, transform));
    // The rectangle only has to contain the sheen, which is fully transparent 3.8 inches from its
    // centre at (-2.2, -4.4). That point's circle ends well inside the rectangle, so no edge
    // shows.
    g.fillRect (juce::Rectangle<float> (-8.0f, -12.0f, 16.0f, 14.0f).transformedBy (transform).getSmallestIntegerContainer());
    juce::Path streak, streakOutline;
    streak.startNewSubPath (-5.5f, -3.0f);
    streak.quadraticTo (-4.6f, -8.4f, -3.7f, -12.6f);
    // The width is a plain 0.3 inch, not strokeInInches, because this outline is built before the
    // transform and placed scales it afterwards. Multiplying by pixelsPerInch here would scale it
    // twice.
    juce::PathStrokeType (0.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (streakOutline, streak);
    picturetools::drawSoftShape (g, placed (streakOutline, transform), juce::Colours::white.withAlpha (0.16f), 3, {}, { 0, 0, width, height });
    g.restoreState();
}

// A chrome surface lit from above: bright top, darker bottom edge.
juce::ColourGradient chromeGradient (juce::Rectangle<float> area)
{
    // The stops at 0.45 and 0.55 lie close together, which gives a quick change of tone near the
    // middle, like a reflected horizon. The gradient spans the area it is given, so small screws
    // and the long tailpiece get the same look.
    juce::ColourGradient gradient (juce::Colour (0xfff4f6f8), area.getX(), area.getY(), juce::Colour (0xff6f747a), area.getX(), area.getBottom(), false);
    gradient.addColour (0.45, chrome);
    gradient.addColour (0.55, juce::Colour (0xff9aa0a6));
    return gradient;
}

void fillChrome (juce::Graphics& g, const juce::Path& shape, const juce::AffineTransform& transform)
{
    g.setFillType (gradientFill (chromeGradient (shape.getBounds()), transform));
    g.fillPath (shape, transform);
    g.setColour (juce::Colour (0xff2b2d30).withAlpha (0.8f));
    g.strokePath (shape, strokeInInches (0.025f), transform);
}

juce::Path roundedRectangle (juce::Rectangle<float> area, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}

juce::Path circle (Point centre, float radius)
{
    juce::Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

// The slot is turned about the screw's own centre while still in inches, and only then placed.
// With the two transforms swapped it would swing round a point in the picture instead. Its length
// and width follow the radius: 0.075 gives a slot 0.11 inch long.
void paintScrew (juce::Graphics& g, Point centre, float radius, float slotAngle, const juce::AffineTransform& transform)
{
    fillChrome (g, circle (centre, radius), transform);
    juce::Path slot;
    slot.startNewSubPath (centre.x - radius * 0.75f, centre.y);
    slot.lineTo (centre.x + radius * 0.75f, centre.y);
    g.setColour (juce::Colour (0xff3a3c40));
    g.strokePath (slot, strokeInInches (radius * 0.28f), juce::AffineTransform::rotation (slotAngle, centre.x, centre.y).followedBy (transform));
}

// A humbucker: its cream mounting ring, then the open black coils with a row
// of screw poles on one and plain slugs on the other.
void paintRing (juce::Graphics& g, float centreY, const juce::AffineTransform& transform)
{
    const auto ring = ringBounds (centreY);
    picturetools::drawSoftShape (g,
                                 placed (roundedRectangle (ring, 0.3f), transform),
                                 juce::Colours::black.withAlpha (0.5f),
                                 5,
                                 {},
                                 ring.expanded (0.6f).transformedBy (transform).getSmallestIntegerContainer());
    juce::ColourGradient cream (juce::Colour (0xfff3ead0), 0.0f, ring.getY(), juce::Colour (0xffc9bb94), 0.0f, ring.getBottom(), false);
    g.setFillType (gradientFill (cream, transform));
    g.fillPath (roundedRectangle (ring, 0.3f), transform);
    g.setColour (juce::Colour (0xff7d6f52));
    g.strokePath (roundedRectangle (ring, 0.3f), strokeInInches (0.02f), transform);

    // At 1.5 and 0.78 from the centre the screws sit on the cream rim, between the black base,
    // which reaches 1.38 and 0.76, and the ring's edge at 1.72 and 1.0.
    for (auto corner : { Point (-1.5f, -0.78f), Point (1.5f, -0.78f), Point (-1.5f, 0.78f), Point (1.5f, 0.78f) })
        paintScrew (g, corner + Point (0.0f, centreY), 0.075f, 0.6f, transform);
}

// The two coils lie one after the other along the strings, centred 0.37 inch either side of
// centreY; coil 0 has the smaller y and so is the one nearer the neck.
void paintCoils (juce::Graphics& g, float centreY, bool screwsTowardsNeck, const juce::AffineTransform& transform)
{
    const juce::Rectangle<float> base (-1.38f, centreY - 0.76f, 2.76f, 1.52f);
    g.setColour (juce::Colour (0xff060606));
    g.fillPath (roundedRectangle (base, 0.1f), transform);

    for (int coil = 0; coil < 2; ++coil)
    {
        const juce::Rectangle<float> bobbin (-1.34f, centreY - 0.72f + (float)coil * 0.74f, 2.68f, 0.7f);
        juce::ColourGradient plastic (juce::Colour (0xff2e2f31), 0.0f, bobbin.getY(), juce::Colour (0xff090909), 0.0f, bobbin.getBottom(), false);
        plastic.addColour (0.18, juce::Colour (0xff1c1c1d));
        g.setFillType (gradientFill (plastic, transform));
        g.fillPath (roundedRectangle (bobbin, 0.12f), transform);

        // Exactly one coil gets screws: coil 0 when screwsTowardsNeck is true, coil 1 when it is
        // false.
        const auto screws = (coil == 0) == screwsTowardsNeck;
        for (int string = 0; string < 6; ++string)
        {
            // The poles take their x from the string spacing at this coil's own height, so they
            // stay under the strings, which spread out along their length and are painted last.
            const Point pole (stringX (string, bobbin.getCentreY()), bobbin.getCentreY());
            if (screws)
            {
                paintScrew (g, pole, 0.09f, 0.3f + 0.5f * (float)string, transform);
            }
            else
            {
                juce::ColourGradient slug (juce::Colour (0xffc9ccd0), pole.x, pole.y - 0.08f, juce::Colour (0xff5a5e63), pole.x, pole.y + 0.08f, false);
                g.setFillType (gradientFill (slug, transform));
                g.fillPath (circle (pole, 0.078f), transform);
            }
        }
    }
}

juce::Path glowOutline (float centreY) { return roundedRectangle (ringBounds (centreY).expanded (0.12f), 0.38f); }

// The cyan halo around and over a pickup's ring; the outline comes after the coils.
void paintGlowHalo (juce::Graphics& g, float centreY, const juce::AffineTransform& transform)
{
    const auto outline = glowOutline (centreY);
    const auto area = ringBounds (centreY).expanded (1.2f).transformedBy (transform).getSmallestIntegerContainer();

    juce::Path halo;
    // As with the gloss streak, the band is made in inches and scaled by placed. It is then drawn
    // twice: a wide, fainter spread first and a tighter, stronger one over it.
    juce::PathStrokeType (0.34f).createStrokedPath (halo, outline);
    for (auto [alpha, radius] : { std::pair { 0.7f, 22 }, std::pair { 0.85f, 8 } })
        picturetools::drawSoftShape (g, placed (halo, transform), glowCyan.withAlpha (alpha), radius, {}, area);
}

void paintGlowOutline (juce::Graphics& g, float centreY, const juce::AffineTransform& transform)
{
    g.setColour (glowCyan.brighter (0.4f));
    g.strokePath (glowOutline (centreY), strokeInInches (0.07f), transform);
}

void paintPickups (juce::Graphics& g, PickupGlow glow)
{
    const auto transform = placement();
    struct Pickup
    {
        float centreY;
        bool screwsTowardsNeck;
        bool glows;
    };
    // Each pickup is lit unless the glow names the other one. PickupGlow::neck lights only the
    // neck pickup, PickupGlow::bridge only the bridge pickup, and a value that is neither lights
    // both.
    const std::array<Pickup, 2> pickups { Pickup { neckPickupY, true, glow != PickupGlow::bridge }, Pickup { bridgePickupY, false, glow != PickupGlow::neck } };

    for (const auto& pickup : pickups)
    {
        paintRing (g, pickup.centreY, transform);
        // The halo goes over the ring, which it tints, but under the coils, so they stay black.
        // The crisp outline is drawn last so that nothing blurs or covers it.
        if (pickup.glows)
            paintGlowHalo (g, pickup.centreY, transform);
        paintCoils (g, pickup.centreY, pickup.screwsTowardsNeck, transform);
        if (pickup.glows)
            paintGlowOutline (g, pickup.centreY, transform);
    }
}

// Amber bell knobs with a gold centre and a pointer line.
void paintKnob (juce::Graphics& g, Point centre, float pointerAngle, const juce::AffineTransform& transform)
{
    // The other parts are fractions of this radius. The pointer runs from 0.42 to 0.74 of it,
    // between the gold insert's edge at 0.36 and the amber top's edge at 0.78. Only the pointer
    // turns with pointerAngle, with 0 facing the neck; the gradients stay put so that the knobs
    // look lit from one side.
    constexpr float radius = 0.47f;
    picturetools::drawSoftShape (g,
                                 placed (circle (centre + Point (0.06f, 0.1f), radius), transform),
                                 juce::Colours::black.withAlpha (0.55f),
                                 6,
                                 {},
                                 juce::Rectangle<float> (centre.x - 1.0f, centre.y - 1.0f, 2.0f, 2.0f).transformedBy (transform).getSmallestIntegerContainer());

    juce::ColourGradient skirt (juce::Colour (0xffb06a1c), centre.x, centre.y - radius, juce::Colour (0xff4a2006), centre.x, centre.y + radius, false);
    g.setFillType (gradientFill (skirt, transform));
    g.fillPath (circle (centre, radius), transform);

    juce::ColourGradient top (
        juce::Colour (0xfff5c86a), centre.x - 0.12f, centre.y - 0.16f, juce::Colour (0xff9b5612), centre.x - 0.12f + 0.5f, centre.y - 0.16f, true);
    g.setFillType (gradientFill (top, transform));
    g.fillPath (circle (centre, radius * 0.78f), transform);

    juce::ColourGradient insert (juce::Colour (0xfffbe7a6), centre.x, centre.y - 0.15f, juce::Colour (0xffa37a2a), centre.x, centre.y + 0.15f, false);
    g.setFillType (gradientFill (insert, transform));
    g.fillPath (circle (centre, radius * 0.36f), transform);

    juce::Path pointer;
    pointer.startNewSubPath (centre.x, centre.y - radius * 0.42f);
    pointer.lineTo (centre.x, centre.y - radius * 0.74f);
    g.setColour (juce::Colour (0xfffff3d6));
    g.strokePath (pointer,
                  strokeInInches (0.045f, juce::PathStrokeType::rounded),
                  juce::AffineTransform::rotation (pointerAngle, centre.x, centre.y).followedBy (transform));
}

// The pickup selector on the upper bass bout, in its middle position.
void paintToggleSwitch (juce::Graphics& g, Point centre, const juce::AffineTransform& transform)
{
    juce::ColourGradient washer (juce::Colour (0xfff1e7cb), centre.x, centre.y - 0.55f, juce::Colour (0xffbfb08a), centre.x, centre.y + 0.55f, false);
    g.setFillType (gradientFill (washer, transform));
    g.fillPath (circle (centre, 0.55f), transform);
    g.setColour (juce::Colour (0xff7d6f52));
    g.strokePath (circle (centre, 0.55f), strokeInInches (0.02f), transform);

    juce::Path nut;
    nut.addPolygon (centre, 6, 0.2f, 0.0f);
    fillChrome (g, nut, transform);

    // The lever starts at the centre and is drawn over the nut, and the tip is drawn last. The
    // tip's centre is 0.66 inch out and its radius 0.13, so it hides the lever's rounded end at
    // 0.62.
    juce::Path lever;
    lever.startNewSubPath (centre);
    lever.lineTo (centre.x + 0.05f, centre.y - 0.62f);
    g.setColour (juce::Colour (0xffb9bdc2));
    g.strokePath (lever, strokeInInches (0.08f, juce::PathStrokeType::rounded), transform);
    g.setColour (juce::Colour (0xfff1e7cb));
    g.fillPath (circle ({ centre.x + 0.05f, centre.y - 0.66f }, 0.13f), transform);
}

void paintBridgeAndTailpiece (juce::Graphics& g)
{
    const auto transform = placement();

    // The studs come before the bar so that the bar laps over them: they begin at 1.63 and the bar
    // ends at 1.78.
    for (auto x : { -1.86f, 1.86f })
        fillChrome (g, circle ({ x, stopbarY }, 0.23f), transform);
    const juce::Rectangle<float> stopbar (-1.78f, stopbarY - 0.21f, 3.56f, 0.42f);
    picturetools::drawSoftShape (g,
                                 placed (roundedRectangle (stopbar, 0.21f), transform),
                                 juce::Colours::black.withAlpha (0.5f),
                                 4,
                                 { 3.0f, 5.0f },
                                 stopbar.expanded (0.8f).transformedBy (transform).getSmallestIntegerContainer());
    fillChrome (g, roundedRectangle (stopbar, 0.21f), transform);

    const juce::Rectangle<float> bridge (-1.62f, bridgeY - 0.19f, 3.24f, 0.38f);
    picturetools::drawSoftShape (g,
                                 placed (roundedRectangle (bridge, 0.08f), transform),
                                 juce::Colours::black.withAlpha (0.5f),
                                 4,
                                 { 3.0f, 5.0f },
                                 bridge.expanded (0.8f).transformedBy (transform).getSmallestIntegerContainer());
    for (auto x : { -1.8f, 1.8f })
    {
        fillChrome (g, circle ({ x, bridgeY }, 0.2f), transform);
        g.setColour (juce::Colour (0xff55595e));
        g.strokePath (circle ({ x, bridgeY }, 0.12f), strokeInInches (0.02f), transform);
    }
    fillChrome (g, roundedRectangle (bridge, 0.08f), transform);

    // Intonated saddles sit a little further back for the wound strings.
    constexpr std::array<float, 6> saddleOffsets { 0.07f, 0.05f, 0.02f, 0.06f, 0.03f, 0.0f };
    for (int string = 0; string < 6; ++string)
    {
        // A larger offset moves the saddle towards the tail. After the common -0.04 the centres
        // lie between -0.04 and 0.03 from bridgeY, so the saddles, 0.12 inch either way, stay
        // within the bridge's 0.19. New offsets should keep to that.
        const auto y = bridgeY + saddleOffsets[(size_t)string] - 0.04f;
        const juce::Rectangle<float> saddle (stringX (string, y) - 0.1f, y - 0.12f, 0.2f, 0.24f);
        fillChrome (g, roundedRectangle (saddle, 0.03f), transform);
    }
}

// Builds the board up in order: base colour, grain, dots, frets, binding. The grain has to come
// straight after the base colour, as it would otherwise streak the dots and frets too.
void paintNeck (juce::Graphics& g, juce::Image& image)
{
    const auto transform = placement();
    const auto board = neckOutline();

    g.setColour (juce::Colour (0xff2d1a11));
    g.fillPath (board, transform);

    // Rosewood grain: dark streaks along the board.
    const auto grain = picturetools::smoothNoise (60, 400, 1, 0x2c9d51);
    auto boardMask = picturetools::transparentImage (width, height);
    {
        juce::Graphics mask (boardMask);
        mask.setColour (juce::Colours::white);
        mask.fillPath (board, transform);
    }
    const juce::Image::BitmapData maskPixels (boardMask, juce::Image::BitmapData::readOnly);
    const auto inverse = transform.inverted();
    picturetools::shadePixels (image,
                               [&] (int px, int py)
                               {
                                   const auto coverage = maskPixels.getPixelColour (px, py).getFloatAlpha();
                                   if (coverage <= 0.0f)
                                       return 1.0f;
                                   auto x = (float)px, y = (float)py;
                                   inverse.transformPoint (x, y);
                                   // The grain is read at 25 cells per inch across but only 1.5
                                   // along, which draws it out into streaks. Adding 1.2 keeps x
                                   // within the field's 60 columns, as -1.1 to 1.1 gives 2 to 57;
                                   // adding 40 keeps the row from going negative as long as y is
                                   // above -40.
                                   const auto streak = grain.at ((int)((x + 1.2f) * 25.0f), (int)((y + 40.0f) * 1.5f));
                                   return 1.0f + coverage * 0.5f * (streak - 0.5f);
                               });

    // Pearl dots between the frets, two at the twelfth.
    for (auto fret : { 3, 5, 7, 9, 12, 15, 17, 19, 21 })
    {
        // The marker for a fret sits halfway between that fret and the one before it, not on the
        // wire.
        const auto y = 0.5f * (fretY (fret - 1) + fretY (fret));
        const auto dots = fret == 12 ? std::vector<float> { -0.45f, 0.45f } : std::vector<float> { 0.0f };
        for (auto x : dots)
        {
            juce::ColourGradient pearl (juce::Colour (0xfffbf8ef), x - 0.05f, y - 0.06f, juce::Colour (0xffc9c2b0), x - 0.05f + 0.18f, y - 0.06f, true);
            g.setFillType (gradientFill (pearl, transform));
            g.fillPath (circle ({ x, y }, 0.13f), transform);
        }
    }

    for (int fret = 1; fret <= fretCount; ++fret)
    {
        const auto y = fretY (fret);
        // The width is taken at the fret's own y, so each wire follows the taper. The wires reach
        // the very edge of the board, and the binding painted after them covers their ends.
        const auto half = neckHalfWidth (y);
        const juce::Rectangle<float> wire (-half, y - 0.04f, 2.0f * half, 0.08f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillPath (roundedRectangle (wire.translated (0.0f, 0.06f), 0.03f), transform); // shadow cast towards the body
        juce::ColourGradient nickel (juce::Colour (0xfff2f2ee), 0.0f, wire.getY(), juce::Colour (0xff8d8f90), 0.0f, wire.getBottom(), false);
        g.setFillType (gradientFill (nickel, transform));
        g.fillPath (roundedRectangle (wire, 0.03f), transform);
    }

    // Cream binding down both edges of the board.
    for (auto side : { -1.0f, 1.0f })
    {
        juce::Path edge;
        edge.startNewSubPath (side * neckHalfWidth (nutY - 1.0f), nutY - 1.0f);
        edge.lineTo (side * neckHalfWidth (fingerboardEndY), fingerboardEndY);
        g.setColour (binding);
        g.strokePath (edge, strokeInInches (0.09f), transform);
    }
    juce::Path end;
    // Closes the board's end over the ends of both side bindings, so it is drawn after them.
    end.startNewSubPath (-neckHalfWidth (fingerboardEndY), fingerboardEndY);
    end.lineTo (neckHalfWidth (fingerboardEndY), fingerboardEndY);
    g.setColour (binding.darker (0.15f));
    g.strokePath (end, strokeInInches (0.07f), transform);
}

void paintStrings (juce::Graphics& g)
{
    const auto transform = placement();
    constexpr std::array<float, 6> gauges { 0.046f, 0.036f, 0.026f, 0.017f, 0.013f, 0.010f };
    const auto top = nutY - 1.0f;

    for (int string = 0; string < 6; ++string)
    {
        const auto wound = string < 4;
        // Strings are drawn 1.35 times their gauge, so 0.046 becomes 0.062 inch, and never thinner
        // than 0.9 pixel, below which the thin ones would fade away.
        const auto thickness = std::max (gauges[(size_t)string] * 1.35f, 0.9f / pixelsPerInch);
        juce::Path line;
        // The string bends at the bridge: the stretch behind it runs to a point on the tailpiece
        // pulled 4% in towards the centre line.
        line.startNewSubPath (stringX (string, stopbarY) * 0.96f, stopbarY);
        line.lineTo (stringX (string, bridgeY), bridgeY);
        line.lineTo (stringX (string, top), top);

        g.setColour (juce::Colours::black.withAlpha (0.4f));
        // The translation is added after placement, so 2 and 3 are pixels and the shadow falls the
        // same way however the guitar is turned. The highlight below is shifted by a quarter pixel
        // in the same manner.
        g.strokePath (line, strokeInInches (thickness * 1.2f), transform.translated (2.0f, 3.0f));
        g.setColour (wound ? juce::Colour (0xffa9aaa6) : juce::Colour (0xffdfe0dd));
        g.strokePath (line, strokeInInches (thickness), transform);
        g.setColour (juce::Colours::white.withAlpha (wound ? 0.45f : 0.7f));
        g.strokePath (line, strokeInInches (thickness * 0.35f), transform.translated (-0.25f, -0.25f));
    }
}
} // namespace

juce::Image drawGuitarBackground (PickupGlow glow)
{
    // The software image type keeps the pixels in ordinary memory, where drawing through g and the
    // direct pixel passes take turns on the same image.
    auto image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto transform = placement();

    // The order decides what hides what. The neck follows the pickups, so its board covers any
    // glow that spills past y = -13.25, and the strings come last because they run over the frets,
    // pickups, bridge and tailpiece.
    paintBackdrop (g, image);
    paintShadow (g);
    paintBody (g, image);
    paintPickups (g, glow);
    for (auto [position, angle] : { std::pair { Point (2.55f, -5.75f), 0.4f },
                                    std::pair { Point (4.4f, -6.5f), 1.3f },
                                    std::pair { Point (2.95f, -3.35f), -0.6f },
                                    std::pair { Point (4.8f, -4.1f), 2.2f } })
        paintKnob (g, position, angle, transform);
    paintToggleSwitch (g, { -3.55f, -14.3f }, transform);
    paintBridgeAndTailpiece (g);
    paintNeck (g, image);
    paintStrings (g);
    return image;
}
} // namespace dunmere
