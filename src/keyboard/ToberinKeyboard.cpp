#include "ToberinKeyboard.h"

#include <array>

namespace toberin
{
namespace
{
struct Keyswitch
{
    int note;
    juce::uint32 fill;
    const char* label;
    const char* tooltip;
};

constexpr juce::uint32 articulationFill = 0xfff09a32;

// Pickups and pick scrapes below C0, the nine articulations from C0 up.
constexpr std::array<Keyswitch, 14> keyswitches { {
    { 12, 0xffd95a3f, "B", "Bridge pickup - C-1" },
    { 13, 0xffd6b347, "B+N", "Both pickups - C#-1" },
    { 14, 0xff4da58d, "N", "Neck pickup - D-1" },
    { 18, 0xffb45ac9, "PS", "Pick Scrape Short - F#-1\nPress once to trigger the short pick scrape." },
    { 19, 0xff8e6bd6, "PL", "Pick Scrape Long - G-1\nPress once to trigger the long pick scrape." },
    { 24, articulationFill, "SUS", "Sustain\nPress C0, then play notes." },
    { 25, articulationFill, "PM", "Palm Mute\nPress C#0, then play notes." },
    { 26, articulationFill, "DEAD", "Dead Note\nPress D0, then play short notes." },
    { 27, articulationFill, "NH", "Natural Harmonics\nPress D#0, then play the target note." },
    { 28, articulationFill, "PH", "Pinch Harmonics\nPress E0, then play the target note." },
    { 29, articulationFill, "UP", "Slide Up\nPress F0, then play the target note." },
    { 30, articulationFill, "DN", "Slide Down\nWhile a note sounds, press F#0 to slide it down and end it." },
    { 31, articulationFill, "VIB", "Vibrato\nPress G0, then play notes." },
    { 32, articulationFill, "LEG", "Legato Slide\nPress G#0. Overlap two notes to slide without a new pick attack." },
} };

constexpr int firstArticulationNote = 24;
constexpr int firstPlayingNote = 33; // A0, just above the keyswitch zone

struct Brightening
{
    float down;
    float hover;
};

constexpr Brightening whiteKeyBrightening { 0.28f, 0.12f };
constexpr Brightening blackKeyBrightening { 0.35f, 0.18f };

constexpr float whiteLabelBelowBrightness = 0.45f;

constexpr juce::uint32 utilityOutlineOnWhite = 0xa6000000;
constexpr juce::uint32 utilityOutlineOnBlack = 0xf2ffffff;
constexpr juce::uint32 articulationOutline = 0xff6f3508;
constexpr float utilityOutlineThickness = 1.0f;
constexpr float articulationOutlineThickness = 2.0f;

constexpr float blackKeyCornerSize = 1.5f;

constexpr float whiteLabelHeightPerKeyWidth = 0.42f;
constexpr float whiteLabelMinHeight = 7.0f;
constexpr float whiteLabelMaxHeight = 11.0f;
constexpr float blackLabelHeightPerKeyWidth = 0.48f;
constexpr float blackLabelMinHeight = 6.5f;
constexpr float blackLabelMaxHeight = 9.5f;

constexpr juce::uint32 playingZoneBandColour = 0xe6cf7f2a;
constexpr juce::uint32 playingZoneTextColour = 0xff6b3a10;
constexpr float playingZoneBandMaxHeight = 5.0f;
constexpr float playingZoneBandHeightPerKeyHeight = 0.1f;
constexpr float playingZoneTextHeight = 8.0f;

const Keyswitch* findKeyswitch (int note)
{
    for (const auto& keyswitch : keyswitches)
        if (keyswitch.note == note)
            return &keyswitch;

    return nullptr;
}

// A pressed key shows brighter than a hovered one.
juce::Colour keyColour (const Keyswitch& keyswitch, bool isDown, bool isOver, Brightening brightening)
{
    const juce::Colour fill (keyswitch.fill);

    if (isDown)
        return fill.brighter (brightening.down);

    if (isOver)
        return fill.brighter (brightening.hover);

    return fill;
}

juce::Colour labelColourOn (juce::Colour keyColour)
{
    return keyColour.getPerceivedBrightness() < whiteLabelBelowBrightness ? juce::Colours::white : juce::Colours::black;
}

juce::Colour outlineColour (int note, juce::uint32 utilityOutline)
{
    return juce::Colour (note < firstArticulationNote ? utilityOutline : articulationOutline);
}

float outlineThickness (int note) { return note < firstArticulationNote ? utilityOutlineThickness : articulationOutlineThickness; }

juce::Font boldFont (float height) { return juce::FontOptions (height, juce::Font::bold); }

// Shrinks a rectangle by the given amount on every side without letting it turn negative.
juce::Rectangle<float> insetNonNegative (juce::Rectangle<float> area, float inset, float extraBottom = 0.0f)
{
    return { area.getX() + inset,
             area.getY() + inset,
             juce::jmax (0.0f, area.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, area.getHeight() - extraBottom - 2.0f * inset) };
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    constexpr int singleLine = 1;
    g.drawFittedText (text, area, juce::Justification::centredBottom, singleLine);
}

void drawPlayingZoneMarker (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto bandHeight = juce::jmin (area.getHeight(), area.getHeight() * playingZoneBandHeightPerKeyHeight, playingZoneBandMaxHeight);

    g.setColour (juce::Colour (playingZoneBandColour));
    g.fillRect (area.getX(), area.getBottom() - bandHeight, area.getWidth(), bandHeight);

    g.setColour (juce::Colour (playingZoneTextColour));
    g.setFont (boldFont (playingZoneTextHeight));
    drawLabel (g, "A0", insetNonNegative (area, 1.0f, bandHeight).toNearestInt());
}
} // namespace

ToberinKeyboard::ToberinKeyboard (juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation) :
    juce::MidiKeyboardComponent (keyboardState, keyboardOrientation)
{
}

ToberinKeyboard::~ToberinKeyboard() = default;

void ToberinKeyboard::mouseMove (const juce::MouseEvent& event)
{
    juce::MidiKeyboardComponent::mouseMove (event);

    const auto* keyswitch = findKeyswitch (getNoteAndVelocityAtPosition (event.position).note);
    setTooltip (keyswitch != nullptr ? juce::String (keyswitch->tooltip) : juce::String());
}

void ToberinKeyboard::mouseExit (const juce::MouseEvent& event)
{
    juce::MidiKeyboardComponent::mouseExit (event);
    setTooltip ({});
}

void ToberinKeyboard::drawWhiteNote (
    int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    const auto* keyswitch = findKeyswitch (midiNoteNumber);

    if (keyswitch == nullptr)
    {
        juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);

        if (midiNoteNumber == firstPlayingNote)
            drawPlayingZoneMarker (g, area);

        return;
    }

    const auto fill = keyColour (*keyswitch, isDown, isOver, whiteKeyBrightening);
    g.setColour (fill);
    g.fillRect (area);

    g.setColour (outlineColour (midiNoteNumber, utilityOutlineOnWhite));
    g.drawRect (area, outlineThickness (midiNoteNumber));

    g.setColour (labelColourOn (fill));
    g.setFont (boldFont (juce::jlimit (whiteLabelMinHeight, whiteLabelMaxHeight, getKeyWidth() * whiteLabelHeightPerKeyWidth)));
    drawLabel (g, keyswitch->label, insetNonNegative (area, 1.0f).toNearestInt());
}

void ToberinKeyboard::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour noteFillColour)
{
    const auto* keyswitch = findKeyswitch (midiNoteNumber);

    if (keyswitch == nullptr)
    {
        juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);
        return;
    }

    const auto fill = keyColour (*keyswitch, isDown, isOver, blackKeyBrightening);
    g.setColour (fill);
    g.fillRoundedRectangle (area, blackKeyCornerSize);

    const auto outline = insetNonNegative (area, 0.5f);
    g.setColour (outlineColour (midiNoteNumber, utilityOutlineOnBlack));
    g.drawRoundedRectangle (outline, blackKeyCornerSize, outlineThickness (midiNoteNumber));

    g.setColour (labelColourOn (fill));
    g.setFont (boldFont (juce::jlimit (blackLabelMinHeight, blackLabelMaxHeight, getKeyWidth() * blackLabelHeightPerKeyWidth)));
    drawLabel (g, keyswitch->label, outline.toNearestInt());
}
} // namespace toberin
