#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace dunmere
{
// Small image operations the framework does not offer: blurring (for glows
// and shadows), seeded noise fields (for textures) and per-pixel shading.
namespace picturetools
{
// A new ARGB image of the given size, fully transparent.
juce::Image transparentImage (int width, int height);

// Three box blurs of the given radius in a row, close to a Gaussian; works on
// every channel of a premultiplied ARGB image, so it blurs alpha as well.
void blur (juce::Image& image, int radius);

// A field of values in 0..1 with one entry per pixel.
struct Field
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float at (int x, int y) const;
};

// White noise from a seed, blurred with the given radius and stretched back
// to fill 0..1: a smooth random texture with grains about that size.
Field smoothNoise (int width, int height, int grainRadius, juce::int64 seed);

// Multiplies each pixel's colour (not its alpha) by shade(x, y).
template <typename Shade>
void shadePixels (juce::Image& image, Shade&& shade)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto factor = shade (x, y);
            const auto colour = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x,
                                   y,
                                   juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, colour.getFloatRed() * factor),
                                                                juce::jlimit (0.0f, 1.0f, colour.getFloatGreen() * factor),
                                                                juce::jlimit (0.0f, 1.0f, colour.getFloatBlue() * factor),
                                                                colour.getFloatAlpha()));
        }
    }
}

// A closed, smooth outline through the points (a Catmull-Rom spline drawn as
// cubic curves).
juce::Path smoothClosedPath (const std::vector<juce::Point<float>>& points);

// Makes the image transparent under the shape (with soft, anti-aliased edges).
void erase (juce::Image& image, const juce::Path& shape);

// Draws `shape` filled with `colour` and blurred by `radius` onto g, offset by `offset`.
void drawSoftShape (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<float> offset, juce::Rectangle<int> area);
} // namespace picturetools
} // namespace dunmere
