// Undo and redo keys from anywhere in the editor, put inside a window of
// its own as a host or the standalone puts it, with keys sent through that
// window as the system sends them: to whichever component has the focus.
#include "BareXServer.h"
#include "EditorTestSupport.h"

namespace dunmere
{
namespace
{
const auto command = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

struct UndoKeysOnDesktop : EditorFixture
{
    juce::Component window; // the host's window around the editor

    void SetUp() override
    {
        EditorFixture::SetUp();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";
        tolerateXErrorsLikeAJuceApplication();
        window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        processor.undoManager.clearUndoHistory();
    }

    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
        window.removeAllChildren();
    }

    bool press (int letter, juce::ModifierKeys mods) { return window.getPeer()->handleKeyPress (juce::KeyPress (letter, mods, 0)); }

    // One knob gesture, as a drag makes it.
    void turn (const char* id, float rawValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
        parameter->endChangeGesture();
    }

    // Gives the focus to a component as a click would, and checks it took it.
    void focus (juce::Component* component)
    {
        if (component == nullptr)
        {
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                focused->giveAwayKeyboardFocus();
            ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
            return;
        }
        component->grabKeyboardFocus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_TRUE (component->hasKeyboardFocus (true)) << component->getName();
    }
};
} // namespace

TEST_F (UndoKeysOnDesktop, CtrlZAndCtrlShiftZOrCtrlYWorkWhicheverComponentHasTheFocus)
{
    struct Case
    {
        const char* what;
        juce::Component* focused;
    };
    const Case cases[] {
        { "the on-screen keyboard", &editor->keyboardHost().keyboard() },
        { "a choice box", &editor->guitarSetup().tuningBox() },
        { "the strum switch", &editor->strumPanel().strumButton() },
        { "nothing", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setRaw (ParameterIds::bridgeTone, 10.0f);
        processor.undoManager.clearUndoHistory();
        focus (c.focused);

        turn (ParameterIds::bridgeTone, 4.0f);
        turn (ParameterIds::bridgeTone, 2.5f);
        EXPECT_TRUE (press ('z', command)); // at once, straight after the turn
        EXPECT_EQ (raw (ParameterIds::bridgeTone), 4.0f);
        EXPECT_TRUE (press ('Z', command));
        EXPECT_EQ (raw (ParameterIds::bridgeTone), 10.0f);
        EXPECT_TRUE (press ('Z', command | shift));
        EXPECT_EQ (raw (ParameterIds::bridgeTone), 4.0f);
        EXPECT_TRUE (press ('y', command));
        EXPECT_EQ (raw (ParameterIds::bridgeTone), 2.5f);

        EXPECT_FALSE (press ('z', {})) << "a plain z is the keyboard's octave key, not undo";
        EXPECT_EQ (raw (ParameterIds::bridgeTone), 2.5f);
    }
}

TEST_F (UndoKeysOnDesktop, ATextFieldBeingTypedInKeepsTheKeys)
{
    editor->ampButton().onClick();
    auto* gain = dynamic_cast<juce::Slider*> (editor->ampPanel().control (ParameterIds::ampGain));
    ASSERT_NE (gain, nullptr);
    turn (ParameterIds::bridgeTone, 3.0f);

    gain->showTextBox();
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr) << "the knob's value field did not open";
    press ('z', command);
    press ('y', command);
    EXPECT_EQ (raw (ParameterIds::bridgeTone), 3.0f);
}
} // namespace dunmere
