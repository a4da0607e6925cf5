#include "FretboardView.h"

#include <cmath>

#include "Theme.h"
#include "processor/DunmereAudioProcessor.h"

namespace dunmere
{
namespace
{
// The panel and the neck in it, in window design units.
constexpr float frameX = 20.0f, frameY = 108.0f, frameWidth = 1060.0f, frameHeight = 322.0f;
constexpr float nutX = 112.0f;       // the nut's fretboard edge
constexpr float lastWireX = 1052.0f; // the wire of the highest fret
constexpr float nutWidth = 6.0f;
constexpr float openMarkerX = 84.0f; // where an open string's marker sits, before the nut
constexpr float stringsStartX = 66.0f;
constexpr float highStringY = 204.0f;
constexpr float stringSpacing = 33.4f;
constexpr float boardTop = 187.0f, boardBottom = 388.0f;
constexpr float markerRadius = 15.0f;
constexpr float inlayRadius = 6.0f;
constexpr float wireThickness = 2.5f;
constexpr float capoWidth = 17.0f;
constexpr float capoBehindWire = 2.0f; // a capo clamps just behind its fret wire
constexpr float capoOverhang = 8.0f;
constexpr float unplayedMarkHalfSize = 8.0f;
constexpr float frameCorner = 16.0f;

// Real frets shrink towards the body by a factor of four over the neck; half
// of that, blended with even spacing, keeps the highest frets wide enough
// for a numbered marker at the smallest window.
constexpr float evenSpacingShare = 0.5f;

// Text heights: the smallest window scales design units by 0.75, and nothing
// there may be smaller than 11 pixels.
constexpr float smallestWindowScale = 0.75f;
constexpr float chordNameHeight = 50.0f;
constexpr float markerDigitHeight = 17.0f;
constexpr float labelHeight = 16.0f;
constexpr float fretNumberHeight = 15.0f;
static_assert (fretNumberHeight * smallestWindowScale >= 11.0f, "text must stay readable at the smallest window");

constexpr std::array<int, 9> markedFrets { 3, 5, 7, 9, 12, 15, 17, 19, 21 };
constexpr int doubleInlayFret = 12;

constexpr float quietestShownFinger = 0.02f; // fainter strings show no marker and name no chord
constexpr float fingerLevelStep = 0.02f;     // level changes smaller than this are not repainted
constexpr float fingerPositionStep = 0.01f;  // frets

// The row of a string from the top: the high E first, as the player looks down at the neck.
int rowOf (int string) { return stringCount - 1 - string; }

bool sounds (const PublishedFingering::StringFinger& finger) { return finger.level >= quietestShownFinger; }
} // namespace

FretboardView::FretboardView (const DunmereAudioProcessor& shown) :
    processor (shown)
{
    setInterceptsMouseClicks (true, false); // the view hides what lies under it from the mouse too
}

void FretboardView::place (const DesignScale& windowScale)
{
    window = windowScale;
    frameInWindow = window.rect (frameX, frameY, frameWidth, frameHeight);
    setBounds (frameInWindow.expanded (2));
}

float FretboardView::fretWireX (int fret) const
{
    const auto even = (float)fret / (float)fretCount;
    const auto real = (1.0f - std::pow (2.0f, -(float)fret / 12.0f)) / (1.0f - std::pow (2.0f, -(float)fretCount / 12.0f));
    return nutX + (lastWireX - nutX) * (evenSpacingShare * even + (1.0f - evenSpacingShare) * real);
}

// In the middle of the fret's space, moving evenly from one space to the
// next while a glide runs; an open string (or one stopped by the capo, or let
// down below the nut) before the nut or on the capo.
float FretboardView::markerX (float fretsFromNut) const
{
    const auto restX = shownCapo > 0 ? fretWireX (shownCapo) - capoBehindWire - 0.5f * capoWidth : openMarkerX;
    const auto centreOf = [this, restX] (int fret) { return fret <= shownCapo ? restX : 0.5f * (fretWireX (fret - 1) + fretWireX (fret)); };

    const auto position = juce::jlimit ((float)shownCapo, (float)fretCount, fretsFromNut);
    const auto below = (int)std::floor (position);
    const auto above = (int)std::ceil (position);
    const auto t = position - (float)below;
    return centreOf (below) * (1.0f - t) + centreOf (above) * t;
}

float FretboardView::stringY (int string) const { return highStringY + stringSpacing * (float)rowOf (string); }

juce::Point<float> FretboardView::markerCentre (int string, float fretsFromNut) const
{
    return { markerX (fretsFromNut) * window.scale(), stringY (string) * window.scale() };
}

void FretboardView::poll()
{
    if (!isVisible())
        return;

    auto changed = false;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto now = processor.fingering.read (s);
        auto& shown = shownFingering[(size_t)s];
        if (sounds (now) != sounds (shown) || (sounds (now) && (std::abs (now.level - shown.level) >= fingerLevelStep ||
                                                                std::abs (now.fret - shown.fret) >= fingerPositionStep || now.slackened != shown.slackened)))
        {
            shown = now;
            changed = true;
        }
    }

    const auto& live = processor.liveParameters();
    const auto capo = live.capo();
    const auto tuning = live.tuning();
    const auto strumOn = processor.isStrumOn();
    const auto strumChord = processor.performance().chordShown();
    if (capo != shownCapo || tuning != shownTuning || strumOn != shownStrumOn || strumChord != shownStrumChord)
    {
        shownCapo = capo;
        shownTuning = tuning;
        shownStrumOn = strumOn;
        shownStrumChord = strumChord;
        changed = true;
    }

    if (const auto chord = recogniseChord(); !(chord == shownChord))
    {
        shownChord = chord;
        changed = true;
    }

    if (changed)
        repaint();
}

// In strum mode the chord is the shape the held keys make, named as the
// stroke plays it; otherwise the notes the sounding strings play.
Chord FretboardView::recogniseChord() const
{
    if (shownStrumOn && shownStrumChord != Chord::packedNoChord)
        return Chord::unpacked (shownStrumChord);

    std::array<int, stringCount> notes {};
    auto count = 0;
    const auto& nutNotes = describe (shownTuning).openNotes;
    for (int s = 0; s < stringCount; ++s)
        if (const auto& finger = shownFingering[(size_t)s]; sounds (finger))
            notes[(size_t)count++] = nutNotes[(size_t)s] + juce::roundToInt (finger.fret);
    return Chord::recognise (notes.data(), count);
}

void FretboardView::paint (juce::Graphics& g)
{
    g.setOrigin (-getPosition());
    const auto s = window.scale();
    const auto frameArea = frameInWindow.toFloat();

    g.setColour (Theme::settingsPanelFill.withAlpha (1.0f)); // nothing of the picture shows through the neck
    g.fillRoundedRectangle (frameArea, frameCorner * s);
    g.setColour (Theme::whiteAt (33));
    g.drawRoundedRectangle (frameArea, frameCorner * s, s);

    auto setup = juce::String (describe (shownTuning).name);
    setup << (shownCapo > 0 ? ", capo " + juce::String (shownCapo) : juce::String (", no capo"));
    g.setColour (Theme::whiteAt (170));
    g.setFont (Theme::boldFont (labelHeight * s));
    g.drawText (setup.toUpperCase(), window.area (40, 118, 300, 24), juce::Justification::centredLeft, false);

    if (shownChord.isChord())
    {
        g.setColour (Theme::whiteAt (245));
        g.setFont (Theme::boldFont (chordNameHeight * s));
        g.drawText (chordName(), window.area (140, 110, 820, 66), juce::Justification::centred, false);
    }

    paintBoard (g);
    paintMarkers (g);
}

void FretboardView::paintBoard (juce::Graphics& g) const
{
    const auto s = window.scale();
    const auto at = [s] (float design) { return design * s; };

    g.setColour (Theme::boardFill);
    g.fillRect (window.area (nutX, boardTop, lastWireX + wireThickness - nutX, boardBottom - boardTop));

    // Inlays between the strings: one in the middle, two at the octave.
    g.setColour (Theme::inlayFill);
    for (const auto fret : markedFrets)
    {
        const auto x = 0.5f * (fretWireX (fret - 1) + fretWireX (fret));
        const auto middle = 0.5f * (stringY (2) + stringY (3));
        const auto offsets = fret == doubleInlayFret ? std::array<float, 2> { -stringSpacing, stringSpacing } : std::array<float, 2> { 0.0f, 0.0f };
        for (const auto offset : offsets)
            g.fillEllipse (window.area (x - inlayRadius, middle + offset - inlayRadius, 2.0f * inlayRadius, 2.0f * inlayRadius));
    }

    g.setColour (Theme::nutFill);
    g.fillRect (window.area (nutX - nutWidth, boardTop, nutWidth, boardBottom - boardTop));
    g.setColour (Theme::fretWire);
    for (int fret = 1; fret <= fretCount; ++fret)
        g.fillRect (window.area (fretWireX (fret) - 0.5f * wireThickness, boardTop, wireThickness, boardBottom - boardTop));

    // The strings thicken from the high E to the low E; each is named by its note at the nut.
    const auto& nutNotes = describe (shownTuning).openNotes;
    g.setFont (Theme::boldFont (labelHeight * s));
    for (int string = 0; string < stringCount; ++string)
    {
        const auto y = stringY (string);
        const auto thickness = 1.0f + 0.5f * (float)rowOf (string);
        g.setColour (Theme::stringLine);
        g.fillRect (window.area (stringsStartX, y - 0.5f * thickness, lastWireX + wireThickness - stringsStartX, thickness));
        g.setColour (Theme::whiteAt (190));
        g.drawText (pitchClassNames[(size_t)(nutNotes[(size_t)string] % 12)], window.area (28, y - 12, 34, 24), juce::Justification::centred, false);
    }

    g.setColour (Theme::whiteAt (150));
    g.setFont (Theme::boldFont (fretNumberHeight * s));
    for (const auto fret : markedFrets)
    {
        const auto x = 0.5f * (fretWireX (fret - 1) + fretWireX (fret));
        g.drawText (juce::String (fret), window.area (x - 20, boardBottom + 4, 40, 24), juce::Justification::centred, false);
    }

    if (shownCapo > 0)
    {
        const auto capo =
            window.area (fretWireX (shownCapo) - capoBehindWire - capoWidth, boardTop - capoOverhang, capoWidth, boardBottom - boardTop + 2.0f * capoOverhang);
        g.setColour (Theme::capoFill);
        g.fillRoundedRectangle (capo, at (4));
        g.setColour (Theme::whiteAt (110));
        g.drawRoundedRectangle (capo, at (4), at (1.5f));
    }
}

// A dot on each sounding string, fading with it and amber when slackened,
// carrying its fret ("O" when open); an "X" on every silent string while a
// strum plays the others.
void FretboardView::paintMarkers (juce::Graphics& g) const
{
    const auto s = window.scale();
    auto anySounding = false;
    for (const auto& finger : shownFingering)
        anySounding = anySounding || sounds (finger);

    for (int string = 0; string < stringCount; ++string)
    {
        const auto& finger = shownFingering[(size_t)string];
        const auto centre = markerCentre (string, finger.fret);
        if (!sounds (finger))
        {
            if (shownStrumOn && anySounding)
            {
                const auto half = unplayedMarkHalfSize * s;
                const auto mark = markerCentre (string, (float)shownCapo);
                g.setColour (Theme::unplayedStringMark);
                g.drawLine (mark.x - half, mark.y - half, mark.x + half, mark.y + half, 3.0f * s);
                g.drawLine (mark.x - half, mark.y + half, mark.x + half, mark.y - half, 3.0f * s);
            }
            continue;
        }

        const auto alpha = 0.35f + 0.65f * std::sqrt (juce::jlimit (0.0f, 1.0f, finger.level));
        const auto dot = juce::Rectangle<float> (2.0f * markerRadius * s, 2.0f * markerRadius * s).withCentre (centre);
        g.setColour ((finger.slackened ? Theme::slackFingerFill : Theme::fingerFill).withAlpha (alpha));
        g.fillEllipse (dot);

        const auto fret = juce::roundToInt (finger.fret);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.setFont (Theme::boldFont (markerDigitHeight * s));
        g.drawText (fret == shownCapo ? juce::String ("O") : juce::String (fret), dot, juce::Justification::centred, false);
    }
}
} // namespace dunmere
