/*
 * Draws the keyswitch keys in their own colours and lets mouse clicks latch notes. Painting and
 * tooltips both go through one lookup, which turns a note into a fill, label and tooltip or into
 * nothing, in which case the framework's own drawing is used. That lookup depends on the strum key
 * settings, so changing either one clears the tooltip and repaints. Clicked notes are tracked in
 * an array of flags while Hold is on, and are sent to the shared keyboard state, which has to
 * outlive this component because the destructor still releases notes through it.
 */
#include "ToberinKeyboard.h"

#include <optional>
#include <utility>

#include "editor/InterfaceTexts.h"
#include "engine/Vocabulary.h"

namespace toberin
{
namespace
{
// How a keyswitch key is drawn and explained.
struct KeyswitchKey
{
    // Packed as alpha, red, green, blue, the form juce::Colour takes.
    juce::uint32 fill;
    // Both texts are borrowed pointers, so the strings behind them must outlive the struct.
    const char* label;
    const char* tooltip; // "{key}" stands for the key's name
    bool articulation;   // articulation keys get a thick dark outline, the others a thin one
};

// Finds how a note is drawn and explained under the current strum settings. An empty result means
// an ordinary key, which callers leave to the framework.
std::optional<KeyswitchKey> keyswitchKey (int note, bool strumKeysShown, dunmere::StrumKeys place)
{
    // Strum keys are looked up first, so while shown they win over any other role of the same
    // note. While hidden, the note falls through to the keyswitch roles below.
    if (const auto* strumKey = dunmere::strumKeyFor (note, place); strumKey != nullptr && strumKeysShown)
    {
        const auto& texts = dunmere::textsOf (*strumKey);
        return KeyswitchKey { texts.keyColour, texts.keyLabel, texts.keyTooltip, false };
    }

    const auto keyswitch = dunmere::keyswitchFor (note);
    switch (keyswitch.role)
    {
    case dunmere::Keyswitch::Role::pickup:
    {
        const auto& pickup = dunmere::textsOf (keyswitch.pickup());
        return KeyswitchKey { pickup.keyColour, pickup.keyLabel, pickup.keyTooltip, false };
    }
    case dunmere::Keyswitch::Role::pickScrape:
    {
        const auto& scrape = dunmere::textsOf (keyswitch.pickScrapeKind());
        return KeyswitchKey { scrape.keyColour, scrape.keyLabel, scrape.keyTooltip, false };
    }
    case dunmere::Keyswitch::Role::articulation:
    {
        const auto& articulation = dunmere::textsOf (keyswitch.articulation());
        return KeyswitchKey { dunmere::articulationKeyColour, articulation.keyLabel, articulation.keyTooltip, true };
    }
    case dunmere::Keyswitch::Role::none:
        break;
    }
    return std::nullopt;
}

// Seventeen computer keys, one semitone apart, span 16 semitones: A is 0, K is 12 and the
// semicolon is 16.
constexpr int keyPressNoteSpan = 16; // semitones from the lowest computer key's note to the highest

constexpr int firstPlayingNote = dunmere::highestKeyswitchNote + 1; // just above the keyswitch zone

// Amounts handed to juce::Colour::brighter; a larger one gives a lighter colour.
struct Brightening
{
    float down;
    float hover;
};

constexpr Brightening whiteKeyBrightening { 0.28f, 0.12f };
constexpr Brightening blackKeyBrightening { 0.35f, 0.18f };

// Fills with a perceived brightness below this get white text, the others black.
constexpr float whiteLabelBelowBrightness = 0.45f;

// The top byte is alpha: 0xa6 lets some of the fill show through the black line, while 0xf2 is
// nearly opaque white.
constexpr juce::uint32 utilityOutlineOnWhite = 0xa6000000;
constexpr juce::uint32 utilityOutlineOnBlack = 0xf2ffffff;
constexpr juce::uint32 articulationOutline = 0xff6f3508;
constexpr float utilityOutlineThickness = 1.0f;
constexpr float articulationOutlineThickness = 2.0f;

constexpr float blackKeyCornerSize = 1.5f;

// Label height follows key width within limits. A white key 20 wide gives 20 x 0.42 = 8.4; one 30
// wide would give 12.6 and is held at 11.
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

// A pressed key shows brighter than a hovered one.
juce::Colour keyColour (const KeyswitchKey& key, bool isDown, bool isOver, Brightening brightening)
{
    const juce::Colour fill (key.fill);

    // A key being clicked is normally under the mouse as well, so the pressed state has to be
    // tested before hover.
    if (isDown)
        return fill.brighter (brightening.down);

    if (isOver)
        return fill.brighter (brightening.hover);

    return fill;
}

// Callers pass the fill after brightening, so a label may switch from white to black while its key
// is hovered or pressed.
juce::Colour labelColourOn (juce::Colour keyColour)
{
    return keyColour.getPerceivedBrightness() < whiteLabelBelowBrightness ? juce::Colours::white : juce::Colours::black;
}

juce::Colour outlineColour (const KeyswitchKey& key, juce::uint32 utilityOutline)
{
    return juce::Colour (key.articulation ? articulationOutline : utilityOutline);
}

float outlineThickness (const KeyswitchKey& key) { return key.articulation ? articulationOutlineThickness : utilityOutlineThickness; }

juce::Font boldFont (float height) { return juce::FontOptions (height, juce::Font::bold); }

// Shrinks a rectangle by the given amount on every side without letting it turn negative.
juce::Rectangle<float> insetNonNegative (juce::Rectangle<float> area, float inset, float extraBottom = 0.0f)
{
    // On very narrow keys the size stops at zero: a width of 1.5 with an inset of 1 would
    // otherwise become -0.5.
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

// Draws a band along the bottom edge with the note's name above it. The band is a tenth of the
// key's height, up to 5: a height of 40 gives 4, a height of 80 gives 5. The same band height is
// then taken off the text area so the two don't overlap.
void drawPlayingZoneMarker (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto bandHeight = juce::jmin (area.getHeight(), area.getHeight() * playingZoneBandHeightPerKeyHeight, playingZoneBandMaxHeight);

    g.setColour (juce::Colour (playingZoneBandColour));
    g.fillRect (area.getX(), area.getBottom() - bandHeight, area.getWidth(), bandHeight);

    g.setColour (juce::Colour (playingZoneTextColour));
    g.setFont (boldFont (playingZoneTextHeight));
    drawLabel (g, juce::String (dunmere::keyName (firstPlayingNote)), insetNonNegative (area, 1.0f, bandHeight).toNearestInt());
}
} // namespace

// The base octave isn't set here, so defaultKeyPressOctave has to equal the octave the framework
// starts with.
ToberinKeyboard::ToberinKeyboard (juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation) :
    juce::MidiKeyboardComponent (keyboardState, keyboardOrientation),
    keyState (keyboardState)
{
}

// The state outlives the keyboard (a host closes the editor while the
// instrument plays on): keys held by clicks must not stay down for good.
ToberinKeyboard::~ToberinKeyboard() { setHold (false); }

void ToberinKeyboard::setStrumKeysShown (bool shown)
{
    if (shown == strumKeysShown)
        return;
    strumKeysShown = shown;
    // The tooltip shown may describe the key's former meaning; it is filled in again on the next
    // mouse move.
    setTooltip ({});
    repaint();
}

void ToberinKeyboard::setStrumKeysPlace (dunmere::StrumKeys place)
{
    if (place == strumKeysPlace)
        return;
    strumKeysPlace = place;
    setTooltip ({});
    repaint();
}

void ToberinKeyboard::setHold (bool on)
{
    if (on == holding)
        return;
    holding = on;
    // Each flag is cleared as it is read, so a held note gets exactly one note-off and notes not
    // held by a click are left alone.
    for (int note = 0; note < (int)heldByClick.size(); ++note)
        if (std::exchange (heldByClick[(size_t)note], false))
            keyState.noteOff (getMidiChannel(), note, 0.0f);
}

// Returning true lets the framework play the note as usual. With Hold on, a click flips the key's
// flag and sends the matching note event here.
bool ToberinKeyboard::mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent& event)
{
    if (!holding || midiNoteNumber < 0 || midiNoteNumber >= (int)heldByClick.size())
        return true;

    auto& held = heldByClick[(size_t)midiNoteNumber];
    held = !held;
    if (held)
        keyState.noteOn (getMidiChannel(), midiNoteNumber, getNoteAndVelocityAtPosition (event.position).velocity);
    else
        keyState.noteOff (getMidiChannel(), midiNoteNumber, 0.0f);
    // Keeps the framework from starting a note of its own, which it would end when the mouse
    // button is released.
    return false;
}

void ToberinKeyboard::setKeyPressOctave (int octave)
{
    const auto clamped = juce::jlimit (lowestKeyPressOctave, highestKeyPressOctave, octave);
    // At the limits a further shift changes nothing: from octave 9, X asks for 10, which clamps
    // back to 9, so sounding keys stay down and no callback fires.
    if (clamped == keyOctave)
        return;
    // The framework lets go of the keys the computer keyboard holds when it
    // loses focus; a key held across the shift would otherwise never be let go.
    juce::MidiKeyboardComponent::focusLost (juce::Component::focusChangedDirectly);
    keyOctave = clamped;
    setKeyPressBaseOctave (keyOctave);
    // Called last, so a listener that reads the octave or note range gets the new values.
    if (onKeyPressOctaveChange)
        onKeyPressOctaveChange();
}

int ToberinKeyboard::lowestKeyPressNote() const { return 12 * keyOctave; }

// In octave 6 the range is 72 to 88.
int ToberinKeyboard::highestKeyPressNote() const { return 12 * keyOctave + keyPressNoteSpan; }

bool ToberinKeyboard::keyPressed (const juce::KeyPress& key)
{
    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    // Lower-casing makes Z and X work with caps lock on. With a modifier held, Shift included, the
    // press goes to the framework instead.
    if (!key.getModifiers().isAnyModifierKeyDown() && (character == 'z' || character == 'x'))
    {
        setKeyPressOctave (keyOctave + (character == 'x' ? 1 : -1));
        // The press counts as handled even when the octave is already at its limit.
        return true;
    }
    return juce::MidiKeyboardComponent::keyPressed (key);
}

// While holding, dragging across the keys plays nothing: each key is clicked on its own.
bool ToberinKeyboard::mouseDraggedToKey (int, const juce::MouseEvent&) { return !holding; }

void ToberinKeyboard::mouseMove (const juce::MouseEvent& event)
{
    juce::MidiKeyboardComponent::mouseMove (event);

    const auto note = getNoteAndVelocityAtPosition (event.position).note;
    // Uses the same lookup and settings as the painting, so the explanation matches the key on
    // screen.
    const auto key = keyswitchKey (note, strumKeysShown, strumKeysPlace);
    setTooltip (key.has_value() ? juce::String (dunmere::withKeyName (key->tooltip, note)) : juce::String());
}

void ToberinKeyboard::mouseExit (const juce::MouseEvent& event)
{
    juce::MidiKeyboardComponent::mouseExit (event);
    setTooltip ({});
}

void ToberinKeyboard::drawWhiteNote (
    int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    const auto key = keyswitchKey (midiNoteNumber, strumKeysShown, strumKeysPlace);

    if (!key.has_value())
    {
        juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);

        // The marker is drawn only on this path, so it relies on the first playing note being a
        // white key without a keyswitch entry.
        if (midiNoteNumber == firstPlayingNote)
            drawPlayingZoneMarker (g, area);

        return;
    }

    const auto fill = keyColour (*key, isDown, isOver, whiteKeyBrightening);
    g.setColour (fill);
    g.fillRect (area);

    // Drawn after the fill, which would otherwise cover it; drawRect keeps the line inside the
    // area.
    g.setColour (outlineColour (*key, utilityOutlineOnWhite));
    g.drawRect (area, outlineThickness (*key));

    g.setColour (labelColourOn (fill));
    g.setFont (boldFont (juce::jlimit (whiteLabelMinHeight, whiteLabelMaxHeight, getKeyWidth() * whiteLabelHeightPerKeyWidth)));
    drawLabel (g, key->label, insetNonNegative (area, 1.0f).toNearestInt());
}

void ToberinKeyboard::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour noteFillColour)
{
    const auto key = keyswitchKey (midiNoteNumber, strumKeysShown, strumKeysPlace);

    if (!key.has_value())
    {
        juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);
        return;
    }

    const auto fill = keyColour (*key, isDown, isOver, blackKeyBrightening);
    g.setColour (fill);
    g.fillRoundedRectangle (area, blackKeyCornerSize);

    const auto outline = insetNonNegative (area, 0.5f);
    g.setColour (outlineColour (*key, utilityOutlineOnBlack));
    g.drawRoundedRectangle (outline, blackKeyCornerSize, outlineThickness (*key));

    g.setColour (labelColourOn (fill));
    g.setFont (boldFont (juce::jlimit (blackLabelMinHeight, blackLabelMaxHeight, getKeyWidth() * blackLabelHeightPerKeyWidth)));
    drawLabel (g, key->label, outline.toNearestInt());
}
} // namespace toberin
