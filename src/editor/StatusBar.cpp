/*
 * Paints a one-line summary of the live choices, with an optional strum part and a clip lamp. The
 * pickup and articulation are read afresh whenever the text is built, while strum, chord and clip
 * state are held here from the last show calls.
 */
#include "StatusBar.h"

#include "InterfaceTexts.h"
#include "Theme.h"
#include "engine/playing/Chord.h"
#include "processor/LiveParameters.h"

namespace dunmere
{
StatusBar::StatusBar (const LiveParameters& shownChoices) :
    choices (shownChoices),
    chord (Chord::packedNoChord)
{
    // Clicks pass through to whatever lies underneath.
    setInterceptsMouseClicks (false, false);
}

void StatusBar::place (const DesignScale& window, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    fontScale = window.scale();
}

void StatusBar::showStrum (bool on, int packedChord)
{
    strumOn = on;
    chord = packedChord;
}

void StatusBar::showClip (bool lit)
{
    clipLit = lit;
    repaint();
}

juce::String StatusBar::text() const
{
    auto shown =
        juce::String (textsOf ((Pickup::Index)choices.pickup()).statusLabel) + "    |    " + textsOf ((Articulation::Index)choices.articulation()).statusLabel;
    // A chord with a name gives "STRUM  Am", for instance; one without leaves "STRUM" alone.
    if (strumOn)
    {
        const auto chordName = juce::String (Chord::unpacked (chord).name().data());
        shown += "    |    STRUM" + (chordName.isEmpty() ? juce::String() : "  " + chordName);
    }
    return shown;
}

void StatusBar::paint (juce::Graphics& g)
{
    constexpr int textInset = 10;

    g.setColour (Theme::barFill);
    g.fillRect (getLocalBounds());

    g.setColour (Theme::whiteAt (199));
    g.setFont (Theme::boldFont (10.5f * fontScale));
    // The width stops at 0 when the bar is narrower than both insets.
    const juce::Rectangle<int> textArea { textInset, 0, juce::jmax (0, getWidth() - 2 * textInset), getHeight() };
    g.drawText (text(), textArea, juce::Justification::centredLeft, false);

    if (clipLit)
    {
        constexpr float lampHeightShare = 0.6f; // of the bar's height
        constexpr float lampAspect = 2.5f;      // width over height, room for the word
        // In a bar of 400 by 30 the lamp is 45 by 18 at 345, 6. It is drawn last and so covers any
        // text reaching that far.
        const auto lampHeight = (float)getHeight() * lampHeightShare;
        const auto lampWidth = lampHeight * lampAspect;
        const juce::Rectangle<float> lamp { (float)(getWidth() - textInset) - lampWidth, ((float)getHeight() - lampHeight) * 0.5f, lampWidth, lampHeight };
        g.setColour (Theme::clipLight);
        g.fillRoundedRectangle (lamp, lampHeight * 0.25f);
        g.setColour (Theme::text);
        g.drawText ("CLIP", lamp, juce::Justification::centred, false);
    }
}
} // namespace dunmere
