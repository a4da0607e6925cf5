#pragma once

#include "engine/strings/StringTuning.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

#include "engine/strings/StringTuning.h"

namespace dunmere
{
// Where the neck, frets and strings lie in the guitar picture. The asset
// generator paints the background pictures from these numbers, and the editor
// places its fingering markers with them, so the markers sit on the painted
// strings and frets at any size.
//
// The guitar is laid out in inches, the tail end of the body at the origin and
// the neck pointing up (towards negative y), the bass side at negative x;
// `placement` puts it into the picture's pixels.
struct GuitarPictureGeometry
{
    static constexpr int pictureWidth = 1448;
    static constexpr int pictureHeight = 1086;

    static constexpr float pixelsPerInch = 36.0f;
    static constexpr float tiltRadians = 0.17f; // the headstock leans to the right
    static constexpr float tailX = 1000.0f;     // picture pixels
    static constexpr float tailY = 975.0f;

    static constexpr double metresPerInch = 0.0254;
    static constexpr float scaleLength = (float)(scaleLengthMetres / metresPerInch); // inches
    static constexpr float bridgeY = -6.6f;
    static constexpr float nutY = bridgeY - scaleLength;
    static constexpr int fretCount = dunmere::fretCount;
    static constexpr float stringSpreadAtBridge = 2.05f;
    static constexpr float stringSpreadAtNut = 1.42f;
    // An open string's marker sits this far above the nut, on the headstock side.
    static constexpr float openMarkerOffset = 0.22f;

    static juce::AffineTransform placement() { return juce::AffineTransform::scale (pixelsPerInch).rotated (tiltRadians).translated (tailX, tailY); }

    // The fret wire at a fret number (0 = the nut), in inches along the neck.
    static float fretY (float fret) { return bridgeY - scaleLength * std::pow (2.0f, -fret / 12.0f); }

    // String 0 is the low E; the strings fan out from the nut to the bridge.
    static float stringX (int string, float y)
    {
        const auto t = (y - bridgeY) / (nutY - bridgeY);
        const auto spread = stringSpreadAtBridge + (stringSpreadAtNut - stringSpreadAtBridge) * t;
        return spread * ((float)string / 5.0f - 0.5f);
    }

    // Where a finger stops a string at a position in frets from the nut: in
    // the middle of the fret's space, moving smoothly between frets while a
    // glide runs; open (and slackened) strings at the nut. Picture pixels.
    static juce::Point<float> fingerPoint (int string, float fretsFromNut)
    {
        const auto y = fretsFromNut <= 0.0f ? nutY - openMarkerOffset
                                            : 0.5f * (fretY (std::max (0.0f, fretsFromNut - 1.0f)) + fretY (fretsFromNut)) -
                                                  openMarkerOffset * std::max (0.0f, 1.0f - fretsFromNut);
        return juce::Point<float> (stringX (string, y), y).transformedBy (placement());
    }
};
} // namespace dunmere
