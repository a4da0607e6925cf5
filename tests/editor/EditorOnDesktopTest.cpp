// Hovering and clicking need a real window on the display: a component only
// reports a point as its own when it sits in one.
#include "BareXServer.h"
#include "EditorTestSupport.h"
#include "SyntheticMouse.h"

#include <cmath>

namespace dunmere
{
namespace
{

// Places the editor in a real window at the screen's origin and skips the test when no display is
// found.
struct EditorOnDesktop : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";

        tolerateXErrorsLikeAJuceApplication();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        // TearDown() also runs after a skipped SetUp(), when the editor was never put on the
        // desktop.
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    // Puts the pointer there and tells the window, as the system would on a move.
    void movePointerTo (juce::Point<int> screenPosition)
    {
        // The peer is the editor's native window and exists only once addToDesktop() has been
        // called.
        auto* peer = editor->getPeer();
        juce::Desktop::setMousePosition (screenPosition);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPosition.toFloat()),
                                {},
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }
};

TEST_F (EditorOnDesktop, HoveringTheSettingsButtonSpinsTheIconUpAndLeavingLetsItCoast)
{
    auto& button = editor->settingsButton();
    movePointerTo (button.getScreenBounds().getCentre());
    // The speeds below make sense only if the hover is recognised, so stop here otherwise. The
    // false argument leaves child components out of the question.
    ASSERT_TRUE (button.isMouseOver (false));

    // The speed closes 13 % of its distance to 2.5 pi rad/s at every tick.
    constexpr double hoverSpeed = 2.5 * juce::MathConstants<double>::pi;
    double expectedAngle = 0.0;
    for (int n = 1; n <= 30; ++n)
    {
        editor->timerCallback();
        // After the first tick this is 13 % of 7.854, about 1.02 rad/s. The angle then advances by
        // the new speed, not the old one.
        const auto expectedSpeed = hoverSpeed * (1.0 - std::pow (0.87, n));
        expectedAngle += expectedSpeed / 60.0;
        ASSERT_NEAR (button.spin().speed, expectedSpeed, 1e-3) << "tick " << n;
    }
    // The 30 ticks add up to about 3.06 rad, just under half a turn, so fmod() leaves the value as
    // it is.
    EXPECT_NEAR (button.spin().angle, std::fmod (expectedAngle, 2.0 * juce::MathConstants<double>::pi), 1e-3);

    movePointerTo (editor->keyboardHost().keyboard().getScreenBounds().getCentre());
    ASSERT_FALSE (button.isMouseOver (false));
    const auto coastFrom = button.spin().speed;
    editor->timerCallback();
    // Without the hover the speed heads for zero, so each tick keeps 87 % of it; the icon does not
    // stop at once.
    EXPECT_NEAR (button.spin().speed, coastFrom * 0.87f, 1e-4f);
}
TEST_F (EditorOnDesktop, KeyboardClicksPlayIntoTheProcessorsKeyboardState)
{
    auto& keyboard = editor->keyboardHost().keyboard();
    // Ten pixels above the lower edge is below the ends of the black keys, so the point belongs to
    // white key 12 alone.
    const auto lowestKey = keyboard.getRectangleForKey (12).getCentre().withY ((float)keyboard.getHeight() - 10.0f);

    keyboard.mouseDown (mouseEventAt (keyboard, lowestKey));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 12));
    keyboard.mouseUp (mouseEventAt (keyboard, lowestKey));
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 12));
}
} // namespace
} // namespace dunmere
