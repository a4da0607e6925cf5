/*
 * Pixel and path helpers for painting soft, textured pictures. The blur unpacks an image into
 * float channels, runs repeated box averages over them and packs the result back; the noise field
 * puts random values through the same channel blur. Soft shapes are filled on a temporary
 * transparent layer, blurred there and then composited, while erasing uses such a layer as a mask.
 * Code that casts pixels to PixelARGB needs images in ARGB format.
 */
#include "PictureTools.h"

#include <algorithm>

namespace dunmere
{
namespace
{
// One box-blur pass of the given radius along rows (horizontal) or columns.
void boxBlurPass (std::vector<float>& channel, int width, int height, int radius, bool horizontal)
{
    const auto lineCount = horizontal ? height : width;
    const auto lineLength = horizontal ? width : height;
    const auto stride = horizontal ? 1 : width;
    std::vector<float> line ((size_t)lineLength);
    const auto window = (float)(2 * radius + 1);

    for (int l = 0; l < lineCount; ++l)
    {
        const auto start = horizontal ? l * width : l;
        // Work from a copy of the line, because the results overwrite the channel while later
        // windows still need the original samples.
        for (int i = 0; i < lineLength; ++i)
            line[(size_t)i] = channel[(size_t)(start + i * stride)];

        float sum = 0.0f;
        // Positions past an end repeat the edge sample: with radius 2 the first window counts
        // sample 0 three times, then samples 1 and 2.
        for (int i = -radius; i <= radius; ++i)
            sum += line[(size_t)std::clamp (i, 0, lineLength - 1)];

        for (int i = 0; i < lineLength; ++i)
        {
            channel[(size_t)(start + i * stride)] = sum / window;
            // Slide the window one step by adding the sample that enters and dropping the one that
            // leaves, so the cost per sample does not grow with the radius.
            sum += line[(size_t)std::min (i + radius + 1, lineLength - 1)] - line[(size_t)std::max (i - radius, 0)];
        }
    }
}

void blurChannel (std::vector<float>& channel, int width, int height, int radius)
{
    // Three box passes come close to a Gaussian; together they spread a pixel up to three radii
    // each way.
    for (int pass = 0; pass < 3; ++pass)
    {
        boxBlurPass (channel, width, height, radius, true);
        boxBlurPass (channel, width, height, radius, false);
    }
}
} // namespace

namespace picturetools
{
juce::Image transparentImage (int width, int height) { return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType()); }

void blur (juce::Image& image, int radius)
{
    if (radius <= 0)
        return;

    const auto width = image.getWidth();
    const auto height = image.getHeight();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    std::vector<float> channels[4];

    for (auto& c : channels)
        c.resize ((size_t)(width * height));

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            const auto i = (size_t)(y * width + x);
            // The stored colours are premultiplied, so averaging them directly keeps transparent
            // pixels from tinting the edges.
            channels[0][i] = p->getAlpha();
            channels[1][i] = p->getRed();
            channels[2][i] = p->getGreen();
            channels[3][i] = p->getBlue();
        }
    }

    for (auto& c : channels)
        blurChannel (c, width, height, radius);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            const auto i = (size_t)(y * width + x);
            const auto byte = [&] (int c) { return (juce::uint8)std::clamp ((int)std::lround (channels[c][i]), 0, 255); };
            const auto alpha = byte (0);
            // Premultiplied colour never exceeds its alpha.
            p->setARGB (alpha, std::min (byte (1), alpha), std::min (byte (2), alpha), std::min (byte (3), alpha));
        }
    }
}

float Field::at (int x, int y) const { return values[(size_t)(std::clamp (y, 0, height - 1) * width + std::clamp (x, 0, width - 1))]; }

Field smoothNoise (int width, int height, int grainRadius, juce::int64 seed)
{
    Field field { width, height, std::vector<float> ((size_t)(width * height)) };
    juce::Random random (seed);

    for (auto& v : field.values)
        v = random.nextFloat();

    blurChannel (field.values, width, height, grainRadius);

    const auto [low, high] = std::minmax_element (field.values.begin(), field.values.end());
    // Copy the minimum out first: low points into the values that the loop below overwrites.
    const auto lowest = *low;
    // Blurring pulls the values together, so stretch them back to 0 to 1: between 0.4 and 0.6,
    // 0.45 becomes 0.25. The floor avoids dividing by zero on a flat field.
    const auto range = std::max (1e-6f, *high - lowest);
    for (auto& v : field.values)
        v = (v - lowest) / range;

    return field;
}

juce::Path smoothClosedPath (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    const auto count = (int)points.size();
    // Wraps indices round the loop, negative ones too: with five points, -1 gives 4. The list must
    // not be empty.
    const auto point = [&] (int i) { return points[(size_t)((i % count + count) % count)]; };

    path.startNewSubPath (point (0));
    for (int i = 0; i < count; ++i)
    {
        const auto p0 = point (i - 1), p1 = point (i), p2 = point (i + 1), p3 = point (i + 2);
        // Catmull-Rom segment as a Bezier: the tangent at each point follows its two neighbours,
        // so adjoining segments meet without a corner.
        path.cubicTo (p1 + (p2 - p0) / 6.0f, p2 - (p3 - p1) / 6.0f, p2);
    }
    path.closeSubPath();
    return path;
}

void erase (juce::Image& image, const juce::Path& shape)
{
    auto mask = transparentImage (image.getWidth(), image.getHeight());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (shape);
    }

    const juce::Image::BitmapData maskPixels (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Antialiased mask edges give partial alpha, so the cut is smooth.
            const auto keep = 1.0f - maskPixels.getPixelColour (x, y).getFloatAlpha();
            auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            p->multiplyAlpha (keep);
        }
    }
}

void drawSoftShape (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<float> offset, juce::Rectangle<int> area)
{
    auto layer = transparentImage (area.getWidth(), area.getHeight());
    {
        juce::Graphics lg (layer);
        lg.setColour (colour);
        // Shift into layer coordinates: with the area at x 100 and an offset of 4, x 150 lands at
        // 54 and is drawn back at 154. Whatever falls outside the area is lost, so it needs room
        // for the blur's spread.
        lg.fillPath (shape, juce::AffineTransform::translation (offset - area.getPosition().toFloat()));
    }
    blur (layer, radius);
    g.drawImageAt (layer, area.getX(), area.getY());
}
} // namespace picturetools
} // namespace dunmere
