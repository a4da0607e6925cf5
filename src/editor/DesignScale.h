#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dunmere
{
// The editor is designed for a window 1100 pixels wide and scaled with its
// width. A design scale turns design units into pixels of one component,
// counted from that component's top-left corner: a rectangle is rounded from
// the window's corner, so panels placed side by side meet as they do in the
// design, and a drawing area keeps its fractions.
class DesignScale
{
public:
    static constexpr float designWidth = 1100.0f;

    DesignScale() = default;

    static DesignScale forWindowWidth (int widthPixels) { return DesignScale ((float)widthPixels / designWidth, {}); }

    // The same scale for a component with these bounds in the window.
    DesignScale within (juce::Rectangle<int> boundsInWindow) const { return DesignScale (factor, boundsInWindow.getPosition()); }

    float scale() const { return factor; }

    // A length, rounded to whole pixels.
    int pixels (float design) const { return juce::roundToInt (design * factor); }

    // Window design units to this component's whole pixels.
    juce::Rectangle<int> rect (float x, float y, float width, float height) const
    {
        return { pixels (x) - origin.x, pixels (y) - origin.y, pixels (width), pixels (height) };
    }

    // Window design units to this component's pixels, unrounded.
    juce::Rectangle<float> area (float x, float y, float width, float height) const
    {
        return { x * factor - (float)origin.x, y * factor - (float)origin.y, width * factor, height * factor };
    }

private:
    DesignScale (float scaleFactor, juce::Point<int> originInWindow) :
        factor (scaleFactor),
        origin (originInWindow)
    {
    }

    float factor = 1.0f;
    juce::Point<int> origin;
};
} // namespace dunmere
