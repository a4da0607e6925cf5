/*
 * Checks how the on-screen keyboard looks and reacts by painting it into an image, reading single
 * pixels, and calling its mouse handlers with synthetic events. The fixture owns the MIDI note
 * state and the keyboard that shows it; a test changes one or both, paints, then probes points
 * computed from the key rectangles. Fills, notes and tooltip texts come from the instrument's own
 * tables, while outline colours, brightening amounts and label sizes are written out here and must
 * change together with the painting. Hovering and held notes last until undone, so tests clear
 * them before the next picture, and a new key width makes earlier rectangles stale.
 */
#include "keyboard/ToberinKeyboard.h"
#include "editor/BareXServer.h"
#include "editor/InterfaceTexts.h"
#include "editor/SyntheticMouse.h"
#include "editor/Theme.h"
#include "engine/Vocabulary.h"

#include <gtest/gtest.h>

#include <vector>

namespace dunmere
{
namespace
{
// What the tests need to find a key and judge its painting. The articulation flag selects the
// expected outline, and black selects the probe point, strip height and brightening amounts.
struct KeyswitchKey
{
    int note;
    bool black;
    juce::uint32 fill;
    bool articulation;
};

// Black is derived from the note so that it cannot disagree with it: 22 is ten semitones above a C
// and so black, 40 is four above and so white.
KeyswitchKey keyAt (int note, juce::uint32 fill, bool articulation) { return { note, juce::MidiMessage::isMidiNoteBlack (note), fill, articulation }; }

// For keys that are only located, not judged. The fill of 0 is a filler: fillProbe reads just the
// note and black.
KeyswitchKey plainKey (int note) { return keyAt (note, 0, false); }

// Every keyswitch key with the fill the instrument's vocabulary gives it.
const std::vector<KeyswitchKey> keyswitchKeys = []
{
    // The order matters to the tooltip test, which picks by index: pickups are 0 to 2, scrapes 3
    // and 4, and articulations start at 5.
    std::vector<KeyswitchKey> keys;
    for (const auto pickup : { Pickup::bridge, Pickup::both, Pickup::neck })
        keys.push_back (keyAt (dunmere::describe (pickup).keyswitchNote, textsOf (pickup).keyColour, false));
    for (const auto kind : { PickScrapeKind::shortScrape, PickScrapeKind::longScrape })
        keys.push_back (keyAt (dunmere::describe (kind).keyswitchNote, textsOf (kind).keyColour, false));
    for (const auto& articulation : articulationDescriptions)
        keys.push_back (keyAt (articulation.keyswitchNote, articulationKeyColour, true));
    return keys;
}();

// The key's name as the keyboard itself numbers its keys (middle C = C3).
juce::String frameworkKeyName (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, 3); }

const juce::Colour whiteKeyColour = Theme::whiteKey;

// Brighter by a: each channel moves to 255 - (255 - c) / (1 + a), truncated.
juce::Colour brightened (juce::Colour c, double amount)
{
    // With c = 100 and an amount of 0.12 this is 255 - 155 / 1.12 = 116.6, so 116. The pixels are
    // compared exactly, so rounding instead of truncating would fail by one. A channel at 255
    // stays there.
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255.0 - (255.0 - v) / (1.0 + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// For blended or antialiased pixels, where rounding may differ. The tolerance holds for each
// channel separately, and alpha is not compared.
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    // The 8-bit channels are promoted to int before the subtraction, so a smaller first value
    // gives a negative difference instead of wrapping round.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

std::string describe (juce::Colour c) { return c.toDisplayString (true).toStdString(); }

// The keyboard as the editor sets it up at its default size, in a window of
// its own: only then does it find keys under the mouse.
struct KeyboardFixture : ::testing::Test
{
    // Declared before the keyboard, which refers to it, so that it is built first and destroyed
    // last.
    juce::MidiKeyboardState state;
    toberin::ToberinKeyboard keyboard { state, juce::MidiKeyboardComponent::horizontalKeyboard };

    void SetUp() override
    {
        // The skip returns from here with the keyboard not yet on the desktop. The test body is
        // then not run, but TearDown still is.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";

        tolerateXErrorsLikeAJuceApplication();
        keyboard.setAvailableRange (12, 88);
        keyboard.setLowestVisibleKey (12);
        // The same 3 that frameworkKeyName passes, so that labels and expected names number
        // octaves alike: note 60 is C3 and 33 is A0.
        keyboard.setOctaveForMiddleC (3);
        keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, whiteKeyColour);
        keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, Theme::blackKey);
        keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, Theme::keySeparator);
        keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Theme::keyDownOverlay);
        keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Theme::keyHoverOverlay);
        keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, Theme::keyText);
        // Notes 12 to 88 hold 45 white keys, so at 22 pixels each they take 990 of the 1100 and
        // leave a keyless strip at the right.
        setKeyWidth (22.0f, 1100, 265);
        keyboard.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        keyboard.setVisible (true);
    }

    void TearDown() override
    {
        // False after a skipped SetUp, when there is no window to remove.
        if (keyboard.isOnDesktop())
            keyboard.removeFromDesktop();
    }

    // Also called in the middle of tests. Each key rectangle and probe point taken before the call
    // must be computed again.
    void setKeyWidth (float width, int keyboardWidth, int keyboardHeight)
    {
        keyboard.setSize (keyboardWidth, keyboardHeight);
        keyboard.setKeyWidth (width);
    }

    juce::Rectangle<float> keyArea (int note) { return keyboard.getRectangleForKey (note); }

    // A point of the key's own fill, clear of its outline, label and (for white keys) the black keys above.
    juce::Point<int> fillProbe (const KeyswitchKey& key)
    {
        const auto area = keyArea (key.note);
        // On a white key in a 265 pixel high keyboard this is y = 212. The black key's point lies
        // in its upper part, away from the label at its bottom.
        const auto y = key.black ? area.getY() + area.getHeight() * 0.3f : area.getY() + area.getHeight() * 0.8f;
        return juce::Point<float> (area.getCentreX(), y).roundToInt();
    }

    // Taken at scale 1 from the component's origin, so a point in the keyboard is the same pixel
    // in the image, and one probe serves for both mouse and colour.
    juce::Image paint() { return keyboard.createComponentSnapshot (keyboard.getLocalBounds()); }

    // Calls the handler directly, so the result does not depend on the real pointer or on a
    // running message loop.
    void hover (juce::Point<int> point) { keyboard.mouseMove (hoverEventAt (keyboard, point.toFloat())); }
    // The point lies outside the keyboard on both axes, so no key is under it.
    void leave() { keyboard.mouseExit (hoverEventAt (keyboard, { -10.0f, -10.0f })); }

    // The rows and columns of pixels in the label strip that differ clearly from the key's fill.
    juce::Rectangle<int> labelInk (const juce::Image& image, int note, juce::Colour fill)
    {
        const auto area = keyArea (note).toNearestInt().reduced (3, 0);
        // For a key whose bottom is at 265 this leaves rows 241 to 261. The cut at the sides and
        // the bottom keeps the outline from counting as ink.
        const auto strip = area.withTop (area.getBottom() - 24).withTrimmedBottom (3);
        juce::Rectangle<int> ink;
        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                if (!coloursClose (image.getPixelAt (x, y), fill, 40))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        // Still empty when no pixel was more than 40 from the fill in some channel, which the
        // strum tests take to mean that there is no label.
        return ink;
    }
};

// Paints each key in four states and compares the fill exactly. Down wins over hovered: both down
// states expect the same brightening, not the two added together.
TEST_F (KeyboardFixture, KeyswitchKeysAreFilledBrighterWhenHoveredAndBrighterStillWhenDown)
{
    const auto ordinaryKey = fillProbe (plainKey (40));

    for (const auto& key : keyswitchKeys)
    {
        const juce::Colour fill (key.fill);
        const auto probe = fillProbe (key);
        const auto hoverAmount = key.black ? 0.18 : 0.12;
        const auto downAmount = key.black ? 0.35 : 0.28;

        struct State
        {
            const char* name;
            bool hovered, down;
            juce::Colour expected;
        };
        const State states[] {
            { "idle", false, false, fill },
            { "hovered", true, false, brightened (fill, hoverAmount) },
            { "down", false, true, brightened (fill, downAmount) },
            { "down and hovered", true, true, brightened (fill, downAmount) },
        };

        for (const auto& s : states)
        {
            // A state without hovering parks the mouse on an ordinary key, because the hover of
            // the state before would otherwise remain.
            hover (s.hovered ? probe : ordinaryKey);
            // Played through the shared state rather than by a click, so that down can be tested
            // without the mouse over the key.
            if (s.down)
                state.noteOn (1, key.note, 1.0f);

            const auto image = paint();
            EXPECT_EQ (image.getPixelAt (probe.x, probe.y), s.expected)
                << "note " << key.note << " " << s.name << ": " << describe (image.getPixelAt (probe.x, probe.y));

            // Every label is black on these fills: dark ink, nothing near white.
            const auto area = keyArea (key.note).toNearestInt().reduced (3, 0);
            const auto labelStrip = area.withTop (area.getBottom() - (key.black ? 14 : 16)).withTrimmedBottom (2);
            // Each starts at the opposite extreme so that the first pixel replaces it. If the
            // strip held no pixels, darkest would stay at 1 and fail the check below.
            float darkest = 1.0f, brightest = 0.0f;
            for (int y = labelStrip.getY(); y < labelStrip.getBottom(); ++y)
                for (int x = labelStrip.getX(); x < labelStrip.getRight(); ++x)
                {
                    darkest = juce::jmin (darkest, image.getPixelAt (x, y).getPerceivedBrightness());
                    brightest = juce::jmax (brightest, image.getPixelAt (x, y).getPerceivedBrightness());
                }
            EXPECT_LT (darkest, 0.25f) << "note " << key.note << " " << s.name;
            // The fill itself is the upper limit, with a little room for rounding; light lettering
            // would exceed it.
            EXPECT_LE (brightest, s.expected.getPerceivedBrightness() + 0.01f) << "note " << key.note << " " << s.name;

            // Runs in each state; releasing a note that is not held does nothing. Without it the
            // key would still be down when later pictures are taken.
            state.noteOff (1, key.note, 0.0f);
        }
    }
}

TEST_F (KeyboardFixture, OrdinaryKeysKeepTheFrameworksOverlays)
{
    const auto probe = fillProbe (plainKey (40));
    EXPECT_EQ (paint().getPixelAt (probe.x, probe.y), whiteKeyColour);

    state.noteOn (1, 40, 1.0f);
    // Equal to the overlay itself and not to a blend, which holds only for an opaque overlay. The
    // hover overlay below is blended over the white key instead, with a tolerance of 1 for
    // rounding.
    EXPECT_EQ (paint().getPixelAt (probe.x, probe.y), Theme::keyDownOverlay);
    // Released before hovering, so that the next picture shows the hover overlay alone.
    state.noteOff (1, 40, 0.0f);

    hover (probe);
    EXPECT_TRUE (coloursClose (paint().getPixelAt (probe.x, probe.y), whiteKeyColour.overlaidWith (Theme::keyHoverOverlay), 1));
}

TEST_F (KeyboardFixture, PickupAndScrapeKeysHaveAThinOutlineArticulationKeysAThickBrownOne)
{
    const juce::Colour brown (0xff6f3508);
    const auto image = paint();

    for (const auto& key : keyswitchKeys)
    {
        const auto area = keyArea (key.note);
        const juce::Colour fill (key.fill);

        if (key.black)
        {
            // Along the top edge of a black key.
            const auto x = juce::roundToInt (area.getCentreX());
            const auto edge = image.getPixelAt (x, juce::roundToInt (area.getY()));
            // The alpha 0xf2 is 242 of 255, so the thin outline is about 95 percent white over the
            // fill.
            const auto expected = !key.articulation ? fill.overlaidWith (juce::Colour (0xf2ffffff)) : brown;
            EXPECT_TRUE (coloursClose (edge, expected, 3)) << "note " << key.note << ": " << describe (edge);
        }
        else
        {
            // Along the left edge of a white key, below the black keys.
            const auto x = juce::roundToInt (area.getX());
            const auto y = juce::roundToInt (area.getY() + area.getHeight() * 0.8f);
            const auto outer = image.getPixelAt (x, y);
            // One pixel further in tells the two widths apart: a thin outline has already given
            // way to the fill there, a thick one is still brown.
            const auto inner = image.getPixelAt (x + 1, y);
            if (!key.articulation)
            {
                // The alpha 0xa6 is 166 of 255, about 65 percent black, so a fill channel of 200
                // becomes about 70.
                EXPECT_TRUE (coloursClose (outer, fill.overlaidWith (juce::Colour (0xa6000000)), 2)) << "note " << key.note << ": " << describe (outer);
                EXPECT_EQ (inner, fill) << "note " << key.note;
            }
            else
            {
                EXPECT_EQ (outer, brown) << "note " << key.note;
                EXPECT_EQ (inner, brown) << "note " << key.note;
            }
        }
    }
}

TEST_F (KeyboardFixture, HoveringAKeyswitchExplainsItAndOtherPlacesClearTheTooltip)
{
    // Each keyswitch key has a tooltip of its own that names the key as the keyboard does.
    juce::StringArray tooltips;
    for (const auto& key : keyswitchKeys)
    {
        hover (fillProbe (key));
        const auto tooltip = keyboard.getTooltip();
        EXPECT_TRUE (tooltip.contains (frameworkKeyName (key.note))) << "note " << key.note << ": " << tooltip;
        EXPECT_FALSE (tooltip.containsAnyOf ("{}")) << "note " << key.note << ": " << tooltip;
        // Catches two keyswitches that share one text, which the check for the key's name alone
        // might not explain.
        EXPECT_FALSE (tooltips.contains (tooltip)) << "note " << key.note << ": " << tooltip;
        tooltips.add (tooltip);
    }

    for (const auto ordinaryNote : { 15, 16, 17, 20, 21, 22, 23, 33, 60 })
    {
        // Sets a tooltip first. Without it an empty result would not show that moving to the
        // ordinary key clears anything.
        hover (fillProbe (keyswitchKeys[0]));
        hover (fillProbe (plainKey (ordinaryNote)));
        EXPECT_EQ (keyboard.getTooltip(), "") << "note " << ordinaryNote;
    }

    hover (fillProbe (keyswitchKeys[3]));
    // The last white key ends at 45 * 22 = 990, so x = 1080 is inside the keyboard but on no key.
    hover ({ 1080, 100 }); // right of the last key
    EXPECT_EQ (keyboard.getTooltip(), "");

    hover (fillProbe (keyswitchKeys[5]));
    // Stops the test if there is no tooltip, since the check after leaving would then prove
    // nothing.
    ASSERT_NE (keyboard.getTooltip(), "");
    leave();
    EXPECT_EQ (keyboard.getTooltip(), "");
}

// Tooltips and the "A0" marker name keys the way the keyboard labels them.
TEST (KeyboardKeyNames, MatchTheKeyboardsOwnNumbering)
{
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (juce::String (keyName (note)), frameworkKeyName (note)) << note;
}

TEST_F (KeyboardFixture, FirstPlayingKeyCarriesAnA0BandAboveItsBottomEdge)
{
    // The alpha 0xe6 is 230 of 255, so the band is about 90 percent orange over the white key.
    const juce::Colour band = whiteKeyColour.overlaidWith (juce::Colour (0xe6cf7f2a));

    struct Case
    {
        int height;
        int bandRows; // the smallest of the key height, a tenth of it and 5
    };
    // A tenth of 265 is 26.5, so the limit of 5 applies; a tenth of 30 is 3, which is below it.
    for (const auto c : { Case { 265, 5 }, Case { 30, 3 } })
    {
        setKeyWidth (22.0f, 1100, c.height);
        const auto image = paint();
        const auto area = keyArea (33).toNearestInt();
        const auto x = area.getX() + 3;

        EXPECT_TRUE (coloursClose (image.getPixelAt (x, area.getBottom() - c.bandRows), band, 2)) << "height " << c.height;
        EXPECT_TRUE (coloursClose (image.getPixelAt (x, area.getBottom() - 2), band, 2)) << "height " << c.height;
        // The row just above the band must be untouched. At height 265 the band's top row is 260,
        // so this reads row 259.
        EXPECT_EQ (image.getPixelAt (x, area.getBottom() - c.bandRows - 1), whiteKeyColour) << "height " << c.height;

        // Its neighbour has no band.
        const auto next = keyArea (35).toNearestInt();
        EXPECT_FALSE (coloursClose (image.getPixelAt (next.getX() + 3, next.getBottom() - 2), band, 2));
    }

    // "A0" in brown just above the band.
    setKeyWidth (22.0f, 1100, 265);
    // The loop left the keyboard 30 pixels high, so the picture and the key's rectangle are taken
    // anew at the full height.
    const auto image = paint();
    const auto area = keyArea (33).toNearestInt();
    int brownPixels = 0;
    // Rows 245 to 259 of 265. Stopping five rows short of the bottom keeps the band's own orange
    // out of the count.
    for (int y = area.getBottom() - 20; y < area.getBottom() - 5; ++y)
        for (int x = area.getX() + 1; x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Red must exceed blue by more than 20, so black or grey lettering is not counted as
            // brown.
            if (c.getPerceivedBrightness() < 0.6f && c.getRed() > c.getBlue() + 20)
                ++brownPixels;
        }
    EXPECT_GE (brownPixels, 5);
}

TEST_F (KeyboardFixture, LabelsStopGrowingOnWideKeys)
{
    struct Key
    {
        int note;
        juce::uint32 fill;
    };
    // White labels are 0.42 of the key width up to 11; black ones 0.48 of it up to 9.5.
    for (const auto key : { Key { 26, articulationKeyColour }, Key { 25, articulationKeyColour } })
    {
        std::vector<int> inkHeights;
        for (const auto width : { 16.0f, 30.0f, 50.0f })
        {
            // At the widest setting the 45 white keys take 2250 pixels, which 2400 can hold
            // without scrolling.
            setKeyWidth (width, 2400, 265);
            inkHeights.push_back (labelInk (paint(), key.note, juce::Colour (key.fill)).getHeight());
        }
        // On the white key the sizes are 0.42 * 16 = 6.7, then 12.6 and 21, both cut to 11. So the
        // ink grows from the first width to the second and then stays the same.
        EXPECT_LT (inkHeights[0], inkHeights[1]) << "note " << key.note;
        EXPECT_EQ (inkHeights[1], inkHeights[2]) << "note " << key.note;
    }
}
} // namespace

TEST_F (KeyboardFixture, StrumKeysAreColouredAndExplainedOnlyWhileStrumModeIsOn)
{
    // Off comes a second time to show that switching the mode off takes the colours and tooltips
    // away again.
    for (const bool shown : { false, true, false })
    {
        keyboard.setStrumKeysShown (shown);
        // The round before ended with the mouse on a strum key, which would be painted brighter
        // than its plain fill.
        leave();
        const auto image = paint();
        for (const auto& strumKey : strumKeyDescriptions)
        {
            const auto key = keyAt (strumKey.note, textsOf (strumKey).keyColour, false);
            const auto probe = fillProbe (key);
            const auto pixel = image.getPixelAt (probe.x, probe.y);
            // While the mode is off, a strum key must match an unused key of its own kind: 22 for
            // black, 40 for white.
            const auto ordinary = fillProbe (plainKey (key.black ? 22 : 40)); // keys no one uses
            const auto plain = image.getPixelAt (ordinary.x, ordinary.y);
            EXPECT_EQ (pixel, shown ? juce::Colour (textsOf (strumKey).keyColour) : plain)
                << "note " << strumKey.note << " shown " << shown << ": " << describe (pixel);
            if (shown)
            {
                EXPECT_FALSE (labelInk (image, strumKey.note, juce::Colour (textsOf (strumKey).keyColour)).isEmpty()) << "a label on note " << strumKey.note;
            }

            hover (probe);
            const auto expectedTip = shown ? juce::String (withKeyName (textsOf (strumKey).keyTooltip, strumKey.note)) : juce::String();
            EXPECT_EQ (keyboard.getTooltip(), expectedTip) << "note " << strumKey.note;
            if (shown)
            {
                EXPECT_TRUE (keyboard.getTooltip().startsWith (juce::String (strumKey.name) + " - " + frameworkKeyName (strumKey.note)));
            }
        }
    }
}

// Moved up, the strum keys look and explain themselves exactly as below: the
// same colour and the same tooltip text, with their own key's name; the low
// keys are then ordinary.
TEST_F (KeyboardFixture, HighStrumKeysAreColouredAndExplainedAsTheLowOnes)
{
    keyboard.setAvailableRange (12, 96);
    keyboard.setLowestVisibleKey (12);
    // Notes 12 to 96 hold 50 white keys, which take 1000 of the 1100 pixels at this width.
    setKeyWidth (20.0f, 1100, 265); // the wider range fits the same width
    keyboard.setStrumKeysShown (true);
    keyboard.setStrumKeysPlace (StrumKeys::high);
    leave();
    const auto image = paint();
    for (const auto& strumKey : strumKeyDescriptions)
    {
        const auto high = strumKey.note + highStrumKeysOffsetSemitones;
        const auto colour = juce::Colour (textsOf (strumKey).keyColour);
        const auto key = keyAt (high, textsOf (strumKey).keyColour, false);
        const auto probe = fillProbe (key);
        EXPECT_EQ (image.getPixelAt (probe.x, probe.y), colour) << "note " << high << ": " << describe (image.getPixelAt (probe.x, probe.y));
        EXPECT_FALSE (labelInk (image, high, colour).isEmpty()) << "a label on note " << high;
        hover (probe);
        EXPECT_EQ (keyboard.getTooltip(), juce::String (withKeyName (textsOf (strumKey).keyTooltip, high))) << "note " << high;

        // Uses the low note's own position. The key must have neither the strum colour nor a
        // tooltip, so the keys have moved and not been doubled.
        const auto low = fillProbe (keyAt (strumKey.note, textsOf (strumKey).keyColour, false));
        EXPECT_NE (image.getPixelAt (low.x, low.y), colour) << "note " << strumKey.note << " is ordinary";
        hover (low);
        EXPECT_EQ (keyboard.getTooltip(), juce::String()) << "note " << strumKey.note;
    }
}

TEST_F (KeyboardFixture, HoldKeepsClickedKeysDownUntilClickedAgainOrHoldIsOff)
{
    // A whole click, press and release at one point, so that a key still down afterwards is held
    // by Hold and not by the mouse.
    auto click = [this] (int note)
    {
        const auto at = fillProbe (plainKey (note)).toFloat();
        keyboard.mouseDown (mouseEventAt (keyboard, at));
        keyboard.mouseUp (mouseEventAt (keyboard, at));
    };
    // Compares the complete set of notes on channel 1, so an extra key fails as well as a missing
    // one. Notes are gathered in rising order, so the expected list must be sorted.
    auto down = [this] (std::initializer_list<int> notes)
    {
        std::vector<int> held;
        for (int note = 0; note < 128; ++note)
            if (state.isNoteOn (1, note))
                held.push_back (note);
        return held == std::vector<int> (notes);
    };

    click (48);
    EXPECT_TRUE (down ({})) << "without Hold a click plays and lets go";

    keyboard.setHold (true);
    for (int note : { 48, 52, 55 })
        click (note);
    EXPECT_TRUE (down ({ 48, 52, 55 })) << "a chord built from clicks";
    click (52);
    EXPECT_TRUE (down ({ 48, 55 })) << "a second click lets the key go";
    // Notes 48 and 55 are still held here, so this must release more than the key clicked last.
    keyboard.setHold (false);
    EXPECT_TRUE (down ({})) << "switching Hold off lets every held key go";
}
} // namespace dunmere
