#include "Lettering.h"

#include <map>

namespace dunmere
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float xHeight = 0.7f;
constexpr float letterGap = 0.2f; // between the strokes of neighbouring letters, besides their weight

struct Glyph
{
    juce::Path strokes; // centre lines
    float width;        // from the leftmost to the rightmost centre line
};

juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    auto first = true;
    for (auto point : points)
    {
        if (first)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
        first = false;
    }
    return p;
}

// An arch of the lower-case n, m and (upside down) u: up from the left foot
// of a stroke, over, and down the right.
void addArch (juce::Path& p, float left, float right, float top, float footY, bool upsideDown)
{
    const auto radius = (right - left) * 0.5f;
    const auto centreX = left + radius;

    if (!upsideDown)
    {
        const auto centreY = top + radius;
        p.startNewSubPath (left, centreY);
        p.addCentredArc (centreX, centreY, radius, radius, 0.0f, -halfPi, halfPi);
        p.lineTo (right, footY);
    }
    else
    {
        const auto centreY = footY - radius;
        p.startNewSubPath (left, top);
        p.lineTo (left, centreY);
        p.addCentredArc (centreX, centreY, radius, radius, 0.0f, -halfPi, -pi - halfPi);
    }
}

Glyph glyphFor (juce::juce_wchar c)
{
    juce::Path p;
    const auto r = xHeight * 0.5f; // bowl radius of the lower case

    switch (c)
    {
    case 'O':
        p.addEllipse (0.0f, -1.0f, 1.0f, 1.0f);
        return { p, 1.0f };
    case 'R':
        p = polyline ({ { 0.0f, 0.0f }, { 0.0f, -1.0f }, { 0.3f, -1.0f } });
        p.addCentredArc (0.3f, -0.72f, 0.28f, 0.28f, 0.0f, 0.0f, pi);
        p.lineTo (0.0f, -0.44f);
        p.addPath (polyline ({ { 0.26f, -0.44f }, { 0.6f, 0.0f } }));
        return { p, 0.6f };
    case 'V':
        return { polyline ({ { 0.0f, -1.0f }, { 0.36f, 0.0f }, { 0.72f, -1.0f } }), 0.72f };
    case 'A':
        p = polyline ({ { 0.0f, 0.0f }, { 0.38f, -1.0f }, { 0.76f, 0.0f } });
        p.addPath (polyline ({ { 0.14f, -0.36f }, { 0.62f, -0.36f } }));
        return { p, 0.76f };
    case 'L':
        return { polyline ({ { 0.0f, -1.0f }, { 0.0f, 0.0f }, { 0.5f, 0.0f } }), 0.5f };
    case 'E':
        p = polyline ({ { 0.52f, -1.0f }, { 0.0f, -1.0f }, { 0.0f, 0.0f }, { 0.52f, 0.0f } });
        p.addPath (polyline ({ { 0.0f, -0.5f }, { 0.44f, -0.5f } }));
        return { p, 0.52f };
    case 'N':
        return { polyline ({ { 0.0f, 0.0f }, { 0.0f, -1.0f }, { 0.74f, 0.0f }, { 0.74f, -1.0f } }), 0.74f };
    case 'T':
        p = polyline ({ { 0.0f, -1.0f }, { 0.7f, -1.0f } });
        p.addPath (polyline ({ { 0.35f, -1.0f }, { 0.35f, 0.0f } }));
        return { p, 0.7f };
    case 'o':
        p.addEllipse (0.0f, -xHeight, xHeight, xHeight);
        return { p, xHeight };
    case 'e':
        p = polyline ({ { 0.0f, -r }, { xHeight, -r } });
        p.addCentredArc (r, -r, r, r, 0.0f, halfPi, -pi - 0.8f);
        return { p, xHeight };
    case 'l':
        return { polyline ({ { 0.0f, -1.04f }, { 0.0f, 0.0f } }), 0.0f };
    case 'n':
        p = polyline ({ { 0.0f, -xHeight }, { 0.0f, 0.0f } });
        addArch (p, 0.0f, 0.58f, -xHeight, 0.0f, false);
        return { p, 0.58f };
    case 'u':
        p = polyline ({ { 0.58f, -xHeight }, { 0.58f, 0.0f } });
        addArch (p, 0.0f, 0.58f, -xHeight, 0.0f, true);
        return { p, 0.58f };
    case 'm':
        p = polyline ({ { 0.0f, -xHeight }, { 0.0f, 0.0f } });
        addArch (p, 0.0f, 0.48f, -xHeight, 0.0f, false);
        addArch (p, 0.48f, 0.96f, -xHeight, 0.0f, false);
        return { p, 0.96f };
    default:
        jassertfalse; // a letter this lettering does not know
        return { p, 0.5f };
    }
}

// Pairs whose shapes leave too much air between them at the plain spacing.
float kerning (juce::juce_wchar left, juce::juce_wchar right)
{
    static const std::map<std::pair<juce::juce_wchar, juce::juce_wchar>, float> pairs {
        { { 'T', 'o' }, -0.2f }, { { 'V', 'o' }, -0.14f }, { { 'V', 'A' }, -0.2f }, { { 'R', 'V' }, -0.04f }, { { 'A', 'L' }, -0.05f }, { { 'L', 'E' }, 0.02f },
    };
    const auto found = pairs.find ({ left, right });
    return found != pairs.end() ? found->second : 0.0f;
}
} // namespace

namespace lettering
{
juce::Path centredWord (const juce::String& word, float capHeight, float weight, float tracking, juce::Point<float> centre)
{
    juce::Path centreLines;
    float x = 0.0f;
    juce::juce_wchar previous = 0;

    for (auto c : word)
    {
        if (previous != 0)
            x += kerning (previous, c);

        const auto glyph = glyphFor (c);
        centreLines.addPath (glyph.strokes, juce::AffineTransform::translation (x, 0.0f));
        x += glyph.width + weight + letterGap + tracking;
        previous = c;
    }

    // Centre on the capital height rather than the ink, so words with and
    // without ascenders sit on the same line; stroke at the final size so
    // curves stay smooth.
    const auto bounds = centreLines.getBounds();
    centreLines.applyTransform (juce::AffineTransform::translation (-bounds.getCentreX(), 0.5f).scaled (capHeight).translated (centre));

    juce::Path outline;
    juce::PathStrokeType (weight * capHeight, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, centreLines);
    return outline;
}
} // namespace lettering
} // namespace dunmere
