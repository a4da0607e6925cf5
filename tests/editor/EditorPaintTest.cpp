/*
 * Renders the editor or a single button into an image and checks its pixels. Most tests store
 * parameter values first, take a snapshot, and then either probe chosen points for a colour or
 * compare with an image drawn independently in the test. Where the real pictures would make exact
 * colours impossible, they are replaced by empty or single-coloured ones. Probe points and
 * reference images are in pixels of the default size, so a change of layout means working them out
 * again.
 */
#include "EditorTestSupport.h"

#include <cmath>

namespace dunmere
{
namespace
{

const juce::Colour windowFill = Theme::windowFill;
const juce::Colour statusBarFill = Theme::barFill;
const juce::Colour selectedCell = Theme::selectedCellFill;
const juce::Colour idleCell = Theme::controlFill;

// Points of the picture area that nothing but the background covers while the panel is closed.
const juce::Point<int> clearBackgroundPoints[] { { 480, 100 }, { 700, 300 }, { 1000, 650 }, { 520, 700 } };

struct EditorPaint : EditorFixture
{
    // With empty images the picture area shows the plain window fill, which lets tests compare
    // exact colours there.
    void clearBackgrounds()
    {
        for (const auto pickup : { Pickup::bridge, Pickup::both, Pickup::neck })
            editor->guitarPicture().setBackground (pickup, {});
    }

    // Cuts the bar out of the full picture, so pixel 0, 0 is the bar's own top-left corner and
    // matches the reference image below.
    juce::Image statusBarOf (const juce::Image& shot) { return shot.getClippedImage (editor->statusBar().getBounds()); }
};

// The status bar as it must look with the given text: drawn independently with the same font and place.
juce::Image expectedStatusBar (const juce::String& text)
{
    // The size is that of the status bar in the default layout: 1100 wide and 25 high.
    auto image = flatImage (1100, 25, Theme::barFill);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)199));
    g.setFont (juce::FontOptions (10.5f, juce::Font::bold));
    g.drawText (text, juce::Rectangle<int> (10, 0, 1080, 25), juce::Justification::centredLeft, false);
    return image;
}

// Counts the pixels whose colours are not close. Both images must have the same size, because b is
// read at a's coordinates.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                ++differing;
    return differing;
}

TEST_F (EditorPaint, DecodesAllEightPicturesAtTheirSizes)
{
    struct Picture
    {
        const char* name;
        const juce::Image& image;
        int width, height;
    };
    const Picture pictures[] {
        { "bridge background", editor->guitarPicture().background (Pickup::bridge), 1448, 1086 },
        { "both background", editor->guitarPicture().background (Pickup::both), 1448, 1086 },
        { "neck background", editor->guitarPicture().background (Pickup::neck), 1448, 1086 },
        { "logo", editor->controlPanel().logo(), 775, 640 },
        { "knob base", editor->theme().knobPictures().base, 1280, 1280 },
        { "tone cap", editor->theme().knobPictures().toneCap, 1280, 1280 },
        { "volume cap", editor->theme().knobPictures().volumeCap, 1280, 1280 },
        { "settings icon", editor->settingsButton().icon(), 1280, 1280 },
    };
    for (const auto& picture : pictures)
    {
        // An invalid image has no useful size, so the test stops here and names the picture.
        ASSERT_TRUE (picture.image.isValid()) << picture.name;
        EXPECT_EQ (picture.image.getWidth(), picture.width) << picture.name;
        EXPECT_EQ (picture.image.getHeight(), picture.height) << picture.name;
    }
}

TEST_F (EditorPaint, MissingPicturesLeaveTheFillAndTheRestOfTheEditor)
{
    clearBackgrounds();
    editor->controlPanel().setLogo ({});
    editor->theme().setKnobPictures ({});
    editor->settingsButton().setIcon ({});

    const auto shot = snapshot();

    for (const auto point : clearBackgroundPoints)
        EXPECT_EQ (shot.getPixelAt (point.x, point.y), windowFill) << point.toString();

    // The settings button draws nothing without its icon.
    EXPECT_EQ (shot.getPixelAt (1056, 44), windowFill);

    // With neither base nor cap a knob square shows only the control panel.
    const auto panel = windowFill.overlaidWith (Theme::controlPanelFill);
    // The panel's fill is blended over the window fill, so a difference of 2 is allowed for
    // rounding. Places where nothing is blended are compared exactly.
    EXPECT_TRUE (coloursClose (shot.getPixelAt (400, 400), panel, 2)) << describe (shot.getPixelAt (400, 400));
    EXPECT_TRUE (coloursClose (shot.getPixelAt (122, 272), panel, 2)) << describe (shot.getPixelAt (122, 272));

    EXPECT_EQ (shot.getPixelAt (1090, 722), statusBarFill);
}

TEST_F (EditorPaint, BackgroundFollowsThePickupClampedToItsRange)
{
    // Three plain colours that are easy to tell apart show which of the pictures was drawn.
    const juce::Colour bridge { 0xFF802020 }, both { 0xFF208020 }, neck { 0xFF202080 };
    editor->guitarPicture().setBackground (Pickup::bridge, flatImage (1448, 1086, bridge));
    editor->guitarPicture().setBackground (Pickup::both, flatImage (1448, 1086, both));
    editor->guitarPicture().setBackground (Pickup::neck, flatImage (1448, 1086, neck));

    struct Case
    {
        int pickup;
        juce::Colour expected;
    };
    // Values below 0 must show the bridge picture and values above 2 the neck picture, however far
    // outside the range they are.
    for (const auto& c :
         { Case { 0, bridge }, Case { 1, both }, Case { 2, neck }, Case { -1, bridge }, Case { -1000, bridge }, Case { 3, neck }, Case { 77, neck } })
    {
        storeRaw (processor, "pickup", (float)c.pickup);
        const auto shot = snapshot();
        for (const auto point : clearBackgroundPoints)
            EXPECT_EQ (shot.getPixelAt (point.x, point.y), c.expected) << "pickup " << c.pickup << " at " << point.toString();
    }
}

TEST_F (EditorPaint, BackgroundPictureCoversThePictureAreaKeepingItsAspectRatio)
{
    for (const auto pickup : { 0, 1, 2 })
    {
        storeRaw (processor, "pickup", (float)pickup);
        const auto& picture = editor->guitarPicture().background ((Pickup::Index)pickup);

        // The 1448 x 1086 picture scaled to 1100 x 825 and centred on the 710 px tall area.
        auto expected = flatImage (1100, 1000, windowFill);
        {
            // The inner block ends the Graphics before the image's pixels are read.
            juce::Graphics g (expected);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // The scale is 1100 / 1448, which makes the height 825. That is 115 more than the 710
            // px area, so 57.5 px are cut off at the top and as much at the bottom.
            g.drawImage (picture, juce::Rectangle<float> (0.0f, -57.5f, 1100.0f, 825.0f), juce::RectanglePlacement::stretchToFit);
        }

        const auto shot = snapshot();
        // The samples stay right of the control panel, which ends at x = 430, below the settings
        // button, which ends at y = 70, and above the status bar at 710, so nothing but the
        // picture is compared.
        for (int y = 90; y < 705; y += 41)
            for (int x = 440; x < 1020; x += 37)
                ASSERT_TRUE (coloursClose (shot.getPixelAt (x, y), expected.getPixelAt (x, y), 3))
                    << "pickup " << pickup << " at " << x << ", " << y << ": " << describe (shot.getPixelAt (x, y)) << " instead of "
                    << describe (expected.getPixelAt (x, y));
    }
}

TEST_F (EditorPaint, StatusBarNamesTheClampedPickupAndArticulation)
{
    struct Case
    {
        int pickup, articulation;
        const char* text;
        const char* wrongText;
    };
    // The wrong texts are close to the right ones, differing in spacing, a single letter or a
    // shortened name. They prove that the comparison would notice such a mistake. The last two
    // rows use values out of range: articulation 9 is shown as 8, and -4 as 0.
    const Case cases[] {
        { 0, 0, "BRIDGE    |    SUSTAIN", "BRIDGE | SUSTAIN" },
        { 1, 1, "BOTH    |    PALM MUTE", "BOTH    |    PALM MUTES" },
        { 2, 3, "NECK    |    NATURAL HARMONICS", "NECK    |    NAT HARM" },
        { -1, 9, "BRIDGE    |    LEGATO SLIDE", "BRIDGE    |    LEGATO" },
        { 5, -4, "NECK    |    SUSTAIN", "BRIDGE    |    SUSTAIN" },
    };

    for (const auto& c : cases)
    {
        storeRaw (processor, "pickup", (float)c.pickup);
        storeRaw (processor, "articulation", (float)c.articulation);
        const auto bar = statusBarOf (snapshot());

        // These two points lie to the right and to the left of the text area, so they must show
        // the bare fill whatever the text is.
        EXPECT_EQ (bar.getPixelAt (1095, 2), statusBarFill);
        EXPECT_EQ (bar.getPixelAt (5, 12), statusBarFill);
        EXPECT_EQ (differingPixels (bar, expectedStatusBar (c.text)), 0) << c.text;
        EXPECT_GT (differingPixels (bar, expectedStatusBar (c.wrongText)), 0) << c.wrongText;
    }
}

TEST_F (EditorPaint, GridIsPaintedOnlyWhileTheSettingsPanelIsOpen)
{
    clearBackgrounds();

    // Probe near each cell's left edge: in columns 1 and 2 that is inside the overlap with the left neighbour.
    const auto probeOf = [this] (int cell)
    {
        const auto area = editor->settingsPanel().articulationCell (cell);
        // Overlaps are 10 px wide, so 4 px from the left edge is inside them. A cell's own colour
        // there proves that it was painted after its left neighbour.
        return juce::Point<int> (area.getX() + 4, area.getCentreY());
    };

    const auto closed = snapshot();
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ (closed.getPixelAt (probeOf (cell).x, probeOf (cell).y), windowFill) << "cell " << cell;

    openSettings();
    // Tries each cell as the selected one and probes all nine each time, so a highlight left on a
    // second cell would be found as well.
    for (int selected = 0; selected < 9; ++selected)
    {
        storeRaw (processor, "articulation", (float)selected);
        const auto shot = snapshot();
        for (int cell = 0; cell < 9; ++cell)
            EXPECT_EQ (shot.getPixelAt (probeOf (cell).x, probeOf (cell).y), cell == selected ? selectedCell : idleCell)
                << "cell " << cell << " with " << selected << " selected";
    }

    // An out-of-range articulation selects the nearest cell.
    storeRaw (processor, "articulation", 42.0f);
    EXPECT_EQ (snapshot().getPixelAt (probeOf (8).x, probeOf (8).y), selectedCell);
    storeRaw (processor, "articulation", -3.0f);
    EXPECT_EQ (snapshot().getPixelAt (probeOf (0).x, probeOf (0).y), selectedCell);
}

// Knob caps whose pointer is a red bar from the centre towards the top edge, so the angle can be read back.
juce::Image pointerCap()
{
    juce::Image cap (juce::Image::ARGB, 1280, 1280, true);
    juce::Graphics g (cap);
    g.setColour (juce::Colours::red);
    // The bar is centred on x = 640 and reaches from the top edge halfway to the centre. It
    // therefore covers distances from 50 % to 100 % of the half width.
    g.fillRect (600, 0, 80, 320);
    return cap;
}

// Resampling and turning soften the bar's colour, so a range of reds is accepted rather than pure
// red.
bool isPointerRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80; }

TEST_F (EditorPaint, KnobCapTurnsThrough270DegreesClockwiseOverTheTop)
{
    clearBackgrounds();
    // The base stays empty and both caps get the same pointer, so red can come only from a cap.
    editor->theme().setKnobPictures ({ {}, pointerCap(), pointerCap() });

    struct Knob
    {
        const char* parameterId;
        juce::Rectangle<int> area;
    };
    // One volume and one tone knob are enough to cover both kinds of cap.
    const Knob knobs[] { { ParameterIds::bridgeVolume, boundsInEditor (*editor, editor->pickupKnobs().bridgeVolumeKnob()) },
                         { ParameterIds::neckTone, boundsInEditor (*editor, editor->pickupKnobs().neckToneKnob()) } };

    // Clockwise from twelve o'clock: minimum at half past seven, middle upright, maximum at half past four.
    struct Position
    {
        float raw;
        float degreesFromTwelve;
    };
    // The range of 10 units covers 270 degrees, so one unit turns the cap by 27. Value 5 gives 225
    // + 135 = 360, which is upright.
    const Position positions[] { { 0.0f, 225.0f }, { 5.0f, 360.0f }, { 10.0f, 495.0f } };

    const auto pointerTip = [] (juce::Rectangle<int> area, float degrees)
    {
        const auto radians = juce::degreesToRadians (degrees);
        // 0.4 of the full width is 80 % of the half width, well inside the stretch that the bar
        // covers.
        const auto radius = 0.4f * (float)area.getWidth();
        const auto centre = area.toFloat().getCentre();
        // The cosine is negated because y grows downwards. At 360 degrees the offset points
        // straight up, and at 225 it points down and to the left.
        return (centre + juce::Point<float> (std::sin (radians), -std::cos (radians)) * radius).roundToInt();
    };

    for (const auto& knob : knobs)
    {
        for (const auto& position : positions)
        {
            setRaw (knob.parameterId, position.raw);
            const auto shot = snapshot();
            // All three positions are probed for each value: the pointer must be at its own place
            // and absent from the other two.
            for (const auto& other : positions)
            {
                const auto tip = pointerTip (knob.area, other.degreesFromTwelve);
                EXPECT_EQ (isPointerRed (shot.getPixelAt (tip.x, tip.y)), &other == &position)
                    << knob.parameterId << " at " << position.raw << ", probing " << other.degreesFromTwelve
                    << " degrees: " << describe (shot.getPixelAt (tip.x, tip.y));
            }
        }
    }
}

TEST (AutoSustainButtonPaint, SwitchShowsItsStateInTrackAndThumb)
{
    // Probe points for one size and state of the switch. The track point lies on the side that the
    // thumb has left free.
    struct Case
    {
        int width;
        bool on;
        juce::Button::ButtonState state;
        juce::Point<int> thumb, track, background;
        juce::Colour thumbColour, trackColour;
        juce::uint8 backgroundAlpha;
    };
    // At 465 px wide the thumb is probed at x = 414 when off and 30 px further right, at 444, when
    // on. Hovering leaves the background's alpha at 237; pressing raises it to 250.
    const Case cases[] {
        { 465, false, juce::Button::buttonNormal, { 414, 22 }, { 440, 22 }, { 300, 22 }, Theme::switchThumbOff, Theme::switchTrackOff, 237 },
        { 465, true, juce::Button::buttonNormal, { 444, 22 }, { 420, 22 }, { 300, 22 }, Theme::switchThumbOn, Theme::switchTrackOn, 237 },
        { 465, true, juce::Button::buttonOver, { 444, 22 }, { 420, 22 }, { 300, 22 }, Theme::switchThumbOn, Theme::switchTrackOn, 237 },
        { 465, false, juce::Button::buttonDown, { 414, 22 }, { 440, 22 }, { 300, 22 }, Theme::switchThumbOff, Theme::switchTrackOff, 250 },
        // Narrower than 72 px the switch takes the whole width.
        { 60, false, juce::Button::buttonNormal, { 21, 22 }, { 45, 22 }, { 30, 40 }, Theme::switchThumbOff, Theme::switchTrackOff, 237 },
    };

    for (const auto& c : cases)
    {
        AutoSustainButton button;
        button.setSize (c.width, 44);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);
        const auto shot = button.createComponentSnapshot (button.getLocalBounds());

        EXPECT_EQ (shot.getPixelAt (c.thumb.x, c.thumb.y), c.thumbColour) << c.width << " on " << c.on;
        EXPECT_EQ (shot.getPixelAt (c.track.x, c.track.y), c.trackColour) << c.width << " on " << c.on;
        EXPECT_EQ (shot.getPixelAt (c.background.x, c.background.y).getAlpha(), c.backgroundAlpha) << c.width << " state " << (int)c.state;
    }
}

TEST (SettingsButtonPaint, IconIsFittedTurnedAndDimmedByState)
{
    SettingsButton button;
    button.setSize (52, 52);
    // Renders the button anew on each call, so the result reflects the state set just before.
    const auto alphaAt = [&button] (int x, int y) { return (int)button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (x, y).getAlpha(); };

    EXPECT_EQ (alphaAt (26, 26), 0) << "no icon, nothing drawn";

    button.setIcon (flatImage (1280, 1280, juce::Colours::white));
    // The icon is opaque white, so the alpha read here is the button's own dimming: 235 at rest,
    // 255 under the mouse and 184 when pressed.
    EXPECT_NEAR (alphaAt (26, 26), 235, 1);
    button.setState (juce::Button::buttonOver);
    EXPECT_NEAR (alphaAt (26, 26), 255, 1);
    button.setState (juce::Button::buttonDown);
    EXPECT_NEAR (alphaAt (26, 26), 184, 1);

    // Turned by 45 degrees the square icon leaves the button's corners empty.
    button.setState (juce::Button::buttonNormal);
    // Unturned, the square icon fills the square button right into its corners, which gives the
    // next check something to lose.
    EXPECT_GT (alphaAt (1, 1), 200);
    button.setSpin ({ juce::MathConstants<float>::pi * 0.25f, 0.0f });
    EXPECT_EQ (alphaAt (1, 1), 0);
    // The turned icon's corners now point up, down and sideways and reach about 37 px from the
    // centre, so the middle of the top edge, 25 px away, is still covered.
    EXPECT_NEAR (alphaAt (26, 1), 235, 1);
}
} // namespace
} // namespace dunmere
