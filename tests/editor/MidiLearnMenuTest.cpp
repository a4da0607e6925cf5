// The right-click menu of the editor's controls: every control attached to a
// parameter takes part, and its items learn, forget and set the standard map
// of the processor's MIDI map.
#include "BareXServer.h"
#include "EditorTestSupport.h"
#include "editor/LearnableControl.h"
#include "processor/MidiMap.h"
#include "processor/ParameterTable.h"

#include <functional>
#include <set>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The distance from the table's first row is the parameter index that MidiMap stores in its
// mappings. The id must be in the table, as findParameterRow gives null for an unknown one and the
// subtraction would then mean nothing.
int rowOf (const char* id) { return (int)(findParameterRow (id) - parameterTable().data()); }

// Walks the component tree below root, root itself excluded. A set keeps one entry per id, which
// is enough for asking whether a parameter has a control at all.
void collectTagged (juce::Component& root, std::set<juce::String>& into)
{
    for (auto* child : root.getChildren())
    {
        if (const auto id = MidiLearnMenu::parameterIdOf (*child); id.isNotEmpty())
            into.insert (id);
        collectTagged (*child, into);
    }
}

// Depth first, a parent before its children, so when several components carry the id the outermost
// on the first matching branch is returned; null when there is none.
juce::Component* findTagged (juce::Component& root, const juce::String& parameterId)
{
    for (auto* child : root.getChildren())
    {
        if (MidiLearnMenu::parameterIdOf (*child) == parameterId)
            return child;
        if (auto* found = findTagged (*child, parameterId))
            return found;
    }
    return nullptr;
}

// Unlike collectTagged this keeps the components themselves, so two controls sharing one id are
// both looked at.
void collectTaggedControls (juce::Component& root, std::vector<juce::Component*>& into)
{
    for (auto* child : root.getChildren())
    {
        if (MidiLearnMenu::parameterIdOf (*child).isNotEmpty())
            into.push_back (child);
        collectTaggedControls (*child, into);
    }
}

// What the open popup menus show: their section headers and their items.
juce::StringArray textsOfOpenMenus (const juce::Component& editor)
{
    juce::StringArray texts;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        // Both the name and the accessibility title are gathered, so a text counts whichever of
        // the two the menu's components carry it in.
        texts.addIfNotAlreadyThere (c.getName());
        if (auto* handler = c.getAccessibilityHandler())
            texts.addIfNotAlreadyThere (handler->getTitle());
        for (auto* child : c.getChildren())
            collect (*child);
    };
    // Popup menus open as desktop windows of their own. The editor is left out because its own
    // labels would otherwise be taken for menu items.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = juce::Desktop::getInstance().getComponent (i); window != &editor && window->isVisible())
            collect (*window);
    // Components without a name or title add an empty string; left in, it would make the list look
    // non-empty when no menu text is shown.
    texts.removeEmptyStrings();
    return texts;
}

// Headless base for these tests: the map belongs to the processor and the menu to the editor, so a
// choice made in one can be checked in the other.
struct MidiLearnMenuFixture : EditorFixture
{
    MidiMap& map() { return processor.midiMap(); }
    MidiLearnMenu& menu() { return editor->midiLearnMenu(); }

    // Feeds one controller message on channel 1 through a real audio block, since learning takes
    // place where the processor reads its MIDI. The message sits at sample 0 of a 256-sample
    // block, about 5.3 ms at 48 kHz.
    void sendController (int controller, int value)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor.processBlock (buffer, midi);
    }
};
// The editor in a window of its own, clicked through the window as the
// system would click it.
struct MidiLearnMenuOnDesktop : MidiLearnMenuFixture
{
    void SetUp() override
    {
        MidiLearnMenuFixture::SetUp();
        // A skip in SetUp keeps the test body from running, but googletest still calls TearDown,
        // which is why that one asks whether the editor ever got onto the desktop.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";
        tolerateXErrorsLikeAJuceApplication();
        editor->setTopLeftPosition (0, 0);
        // Gives the editor a native window and so the peer that sendMouse needs; without it
        // getPeer returns null.
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        // Menus go first, while the editor they were opened from still has its window.
        closeMenus();
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissed menus finish closing through the message loop, so it runs for 20 ms; without
        // this a later look at the open windows could still find them.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Takes a screen position and turns it into the window's own coordinates, as the peer expects.
    // The modifiers hold the complete button state, so an empty set means no button is down.
    void sendMouse (juce::Point<int> screenPosition, juce::ModifierKeys buttons)
    {
        auto* peer = editor->getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPosition.toFloat()),
                                buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    // Moves the pointer to a quarter of the control's width (on a linear
    // slider's track, left of its text box), presses the button and lets go.
    void clickOn (juce::Component& control, juce::ModifierKeys button)
    {
        // For a control 200 wide whose left edge is at screen x 100, the click lands at x 150,
        // halfway down its height.
        const auto bounds = control.getScreenBounds();
        const juce::Point<int> at { bounds.getX() + bounds.getWidth() / 4, bounds.getCentreY() };
        juce::Desktop::setMousePosition (at);
        // The first event only moves the pointer there; the press is the change from no button to
        // one, and the release is the change back.
        sendMouse (at, {});
        sendMouse (at, button);
        sendMouse (at, {});
    }
};

// The part of the editor that must be showing before a control can be reached by a click.
enum class Page
{
    main,
    settings,
    amp
};

// One control to try. The kind only labels failures, while the page decides which buttons are
// pressed to bring the control into view.
struct ControlCase
{
    const char* kind;
    const char* parameterId;
    Page page;
    float startRaw;        // far from where the click lands (clamped to the range)
    bool leftClickChanges; // a button toggles, a linear slider jumps to the click
};
} // namespace

// A right-click on every kind of control opens the learn menu naming the
// controller mapped to it and leaves the parameter as it was; a left click
// still does what it always did.
TEST_F (MidiLearnMenuOnDesktop, RightClickOpensTheMenuOnEveryKindOfControlAndLeavesItsValue)
{
    // Start values are chosen so that a quarter-width click has to move them: 1.0e6 for the strum
    // time is clamped to the top of its range, far right of the click, and the drive switch starts
    // on so that the click turns it off. Knobs and the choice box are marked false, as a click
    // without a drag does not set a knob and opens a list on a box.
    const ControlCase cases[] {
        { "toggle button", ParameterIds::strum, Page::main, 0.0f, true },      { "auto-sustain switch", ParameterIds::autoSustain, Page::settings, 0.0f, true },
        { "linear slider", ParameterIds::output, Page::settings, 6.0f, true }, { "linear slider", ParameterIds::strumTime, Page::main, 1.0e6f, true },
        { "image knob", ParameterIds::bridgeVolume, Page::main, 3.0f, false }, { "choice box", ParameterIds::pitchBendRange, Page::settings, 4.0f, false },
        { "rig switch", ParameterIds::driveOn, Page::amp, 1.0f, true },        { "rig knob", ParameterIds::ampGain, Page::amp, 2.0f, false },
    };

    // Goes up by one per case, from 20 to 27 over the eight cases, so the "CC" text found in the
    // menu must belong to this case's mapping and not to an earlier one.
    int controller = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.parameterId);
        if (c.page == Page::settings)
            openSettings();
        // The amp button toggles its page, so it is pressed only when the page's state differs
        // from what the case needs; pressing it unconditionally would close the page between the
        // two rig cases.
        if ((c.page == Page::amp) != editor->isAmpPageOpen())
            editor->ampButton().onClick();
        if (c.page == Page::main && editor->isSettingsOpen())
            editor->settingsButton().onClick();

        auto* control = findTagged (*editor, c.parameterId);
        ASSERT_NE (control, nullptr);
        // The same quarter-width point that clickOn uses, in the editor's coordinates. The
        // component found there may be the control or something inside it; anything else would
        // swallow the click and make the later checks misleading.
        const auto centre = editor->getLocalPoint (control, juce::Point<int> { control->getWidth() / 4, control->getHeight() / 2 });
        auto* hit = editor->getComponentAt (centre);
        ASSERT_TRUE (hit == control || control->isParentOf (hit)) << "the control is covered";

        setRaw (c.parameterId, c.startRaw);
        // Read back instead of using startRaw, because the stored value may have been clamped.
        const auto before = raw (c.parameterId);
        const auto row = rowOf (c.parameterId);
        ASSERT_TRUE (map().assign (controller, row));

        // The value is compared while the menu is still open, so a change made by the press itself
        // shows up before anything is chosen.
        clickOn (*control, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (raw (c.parameterId), before) << "a right-click changed the control";
        const auto texts = textsOfOpenMenus (*editor);
        EXPECT_TRUE (texts.contains ("CC " + juce::String (controller))) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("Learn MIDI CC")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("Forget")) << texts.joinIntoString (" | ");
        // Closed before the left click, which could otherwise go to dismissing the menu instead of
        // reaching the control.
        closeMenus();

        if (c.leftClickChanges)
        {
            clickOn (*control, juce::ModifierKeys::leftButtonModifier);
            EXPECT_NE (raw (c.parameterId), before) << "a left click did nothing";
        }
        EXPECT_TRUE (textsOfOpenMenus (*editor).isEmpty()) << "a left click opened a menu";
        ++controller;
    }
}

// On its own, without the menu opening over it (which takes the focus and so
// hides the fault), a plain switch toggles on a right-click; a learnable one
// does not, and toggles on a left click.
TEST (LearnableControl, ASwitchIgnoresTheRightClickAndTogglesOnALeftClick)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display";
    tolerateXErrorsLikeAJuceApplication();

    juce::ToggleButton plain;
    LearnableControl<juce::ToggleButton> learnable;
    for (auto* button : std::initializer_list<juce::ToggleButton*> { &plain, &learnable })
    {
        // Each button is its own window; the gap keeps them from overlapping, the plain one
        // covering x 0 to 120 and the learnable one x 200 to 320.
        button->setBounds (button == &plain ? 0 : 200, 0, 120, 40); // side by side, so each gets its own clicks
        button->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        button->setVisible (true);
    }
    auto click = [] (juce::Component& button, juce::ModifierKeys mouseButton)
    {
        auto* peer = button.getPeer();
        // The middle of the 120 by 40 button, in its window's coordinates.
        const juce::Point<float> centre { 60.0f, 20.0f };
        juce::Desktop::setMousePosition (peer->localToGlobal (centre).roundToInt());
        // Move, press, release, as in clickOn, but straight to the button's own window with no
        // editor or menu involved.
        for (auto mods : { juce::ModifierKeys(), mouseButton, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    centre,
                                    mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    };

    // The plain button goes first as a control experiment: its toggling proves that the simulated
    // right-click arrives, so the learnable one staying off is the wrapper's doing.
    click (plain, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (plain.getToggleState()) << "the framework's switch no longer acts on a right-click: this test shows nothing";
    click (learnable, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (learnable.getToggleState());
    click (learnable, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (learnable.getToggleState());
}

// Every button and slider bound to a parameter steps aside for the menu's
// right-click; a plain one would change its value first.
TEST_F (MidiLearnMenuFixture, EveryButtonAndSliderLeavesTheRightClickToTheMenu)
{
    std::vector<juce::Component*> controls;
    collectTaggedControls (*editor, controls);
    for (auto* control : controls)
    {
        const auto id = MidiLearnMenu::parameterIdOf (*control);
        // Sorted by base class, then checked for the learnable wrapper. A tagged button that is
        // not a toggle button fails too, because only that instantiation is accepted; combo boxes
        // pass without a wrapper.
        if (dynamic_cast<juce::Slider*> (control) != nullptr)
            EXPECT_NE (dynamic_cast<LearnableControl<juce::Slider>*> (control), nullptr) << id;
        else if (dynamic_cast<juce::Button*> (control) != nullptr)
            EXPECT_NE (dynamic_cast<LearnableControl<juce::ToggleButton>*> (control), nullptr) << id;
        else
            EXPECT_NE (dynamic_cast<juce::ComboBox*> (control), nullptr) << id << " is a kind of control the menu does not know";
    }
}

// Checks both directions: the listed parameters each have a tagged control, and each tag found
// names a row of the table. A new attached control on the main or settings page has to be added to
// the list by hand, while rig controls come from rigControls.
TEST_F (MidiLearnMenuFixture, EveryAttachedControlCarriesItsParameterId)
{
    std::set<juce::String> tagged;
    collectTagged (*editor, tagged);

    std::vector<const char*> expected { ParameterIds::bridgeVolume,     ParameterIds::bridgeTone, ParameterIds::neckVolume,   ParameterIds::neckTone,
                                        ParameterIds::midiMode,         ParameterIds::tuning,     ParameterIds::capo,         ParameterIds::strum,
                                        ParameterIds::voicing,          ParameterIds::strumTime,  ParameterIds::strumPattern, ParameterIds::strumPatternSpeed,
                                        ParameterIds::strumChordChange, ParameterIds::strumSwing, ParameterIds::output,       ParameterIds::autoSustain,
                                        ParameterIds::pitchBendRange };
    for (const auto* id : ParameterIds::rigControls)
        expected.push_back (id);
    for (const auto* id : expected)
        EXPECT_EQ (tagged.count (id), 1u) << id;
    // Nothing carries an id the parameter table does not have.
    for (const auto& id : tagged)
        EXPECT_NE (findParameterRow (id.toStdString()), nullptr) << id;
}

TEST_F (MidiLearnMenuFixture, LearnMapsTheNextControllerAndForgetUnmapsIt)
{
    const auto bridgeTone = rowOf (ParameterIds::bridgeTone);
    EXPECT_EQ (menu().mappingText (ParameterIds::bridgeTone), "Not mapped");

    ASSERT_TRUE (menu().choose (ParameterIds::bridgeTone, MidiLearnMenu::Item::learn));
    // Choosing Learn maps nothing yet; it only arms the map with the parameter's row and waits for
    // a controller.
    EXPECT_EQ (map().learningParameter(), bridgeTone);
    // The controller's number, 20, is what gets learned; its value of 100 plays no part in the
    // checks.
    sendController (20, 100);

    ASSERT_TRUE (map().mappingOf (20).has_value());
    EXPECT_EQ (map().mappingOf (20)->parameterIndex, bridgeTone);
    // The map answers in both directions, controller to parameter and parameter to controller, and
    // the two have to agree.
    EXPECT_EQ (map().mappingFor (bridgeTone)->controller, 20);
    EXPECT_EQ (menu().mappingText (ParameterIds::bridgeTone), "CC 20");
    // Back to -1, meaning nothing is being learned, so a second controller would not be taken for
    // the same request.
    EXPECT_EQ (map().learningParameter(), -1);

    ASSERT_TRUE (menu().choose (ParameterIds::bridgeTone, MidiLearnMenu::Item::forget));
    // Both look-ups must be empty after Forget, and the menu's text must follow them.
    EXPECT_FALSE (map().mappingOf (20).has_value());
    EXPECT_FALSE (map().mappingFor (bridgeTone).has_value());
    EXPECT_EQ (menu().mappingText (ParameterIds::bridgeTone), "Not mapped");
}

TEST_F (MidiLearnMenuFixture, StandardMapSetsModulationExpressionAndSustain)
{
    // The standard map replaces no choice of parameter: it is picked from the neck tone control
    // here, yet sets controllers 1, 11 and 64, the MIDI numbers for modulation, expression and the
    // sustain pedal.
    ASSERT_TRUE (menu().choose (ParameterIds::neckTone, MidiLearnMenu::Item::standardMap));
    // Vibrato and expression are targets that MidiMap names itself, whereas sustain points at an
    // ordinary row of the parameter table.
    EXPECT_EQ (map().mappingOf (1)->parameterIndex, MidiMap::fingerVibrato);
    EXPECT_EQ (map().mappingOf (11)->parameterIndex, MidiMap::expression);
    EXPECT_EQ (map().mappingOf (64)->parameterIndex, rowOf (ParameterIds::autoSustain));
}

TEST_F (MidiLearnMenuFixture, UnknownParameterIsRefusedAndChangesNothing)
{
    EXPECT_FALSE (menu().choose ("no_such_parameter", MidiLearnMenu::Item::learn));
    // Refused as well, although the standard map does not depend on the parameter: the id is
    // checked whatever the item.
    EXPECT_FALSE (menu().choose ("no_such_parameter", MidiLearnMenu::Item::standardMap));
    EXPECT_EQ (map().learningParameter(), -1);
    EXPECT_TRUE (map().isEmpty());
    EXPECT_EQ (menu().mappingText ("no_such_parameter"), "Not mapped");
}
} // namespace dunmere
