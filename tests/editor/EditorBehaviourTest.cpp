/*
 * Drives the plugin editor by calling its timer, button and mouse handlers directly, then checks
 * the parameters, the controls and the repaints that result. A recorder stands in for the editor's
 * cached image and tells whole-editor repaints from partial ones, so it has to be cleared just
 * before the action under test. The first timer tick repaints everything even if nothing changed,
 * which is why tests of partial repaints spend one tick first. Gesture counters live on the test's
 * stack and are registered with the longer-lived processor, so each test removes its counter
 * before returning. Expected values come from the default 1100 x 1000 size, the parameter defaults
 * and a timer step of 1/60 s.
 */
#include "EditorTestSupport.h"
#include "SyntheticMouse.h"

#include <cmath>
#include <map>

namespace dunmere
{
namespace
{

// An editor shown (so repaints are recorded) with a recorder in place of its buffered image.
struct EditorWithRecorder : EditorFixture
{
    // The base fixture has to run first because it provides the editor. The recorder is cleared
    // last, so repaints caused by showing the editor and swapping the image do not leak into a
    // test's counts.
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->setVisible (true);
        // Ownership passes to the editor on the next line. The raw pointer stays usable as long as
        // the editor lives and its cached image is not replaced again, and it must not be deleted
        // here.
        recorder = new RepaintRecorder();
        editor->setCachedComponentImage (recorder);
        recorder->clear();
    }

    // Runs one timer step synchronously, so tests decide exactly how many steps pass and need no
    // message loop.
    void tick() { editor->timerCallback(); }

    RepaintRecorder* recorder = nullptr; // owned by the editor
};

TEST_F (EditorWithRecorder, SettingsButtonShowsAndHidesExactlyThePanelControls)
{
    // Visibility is recorded for every direct child before the click, so the test can show that
    // opening the panel changes the panel and nothing else, and that closing it restores the same
    // picture.
    std::map<juce::Component*, bool> visibleBefore;
    for (auto* child : editor->getChildren())
        visibleBefore[child] = child->isVisible();

    auto& panel = editor->settingsPanel();
    juce::Component* const panelControls[] { &panel.outputTrimSlider(), &panel.autoSustainButton(), &panel.pitchBendRangeBox() };
    for (auto* control : panelControls)
        EXPECT_FALSE (visibleInEditor (*editor, *control));

    // Calls the click handler itself, without a mouse event. The same handler opens the panel here
    // and closes it on the second call below.
    editor->settingsButton().onClick();
    EXPECT_TRUE (editor->isSettingsOpen());
    EXPECT_GE (recorder->wholeRepaints, 1);

    for (auto* control : panelControls)
        EXPECT_TRUE (visibleInEditor (*editor, *control));
    // The panel must now be visible; any other child has to keep the visibility it had before the
    // click. The name and type are printed because a child may have no name.
    for (auto* child : editor->getChildren())
        EXPECT_EQ (child->isVisible(), child == &panel ? true : visibleBefore[child]) << child->getName() << " " << typeid (*child).name();
    // The knobs are checked separately because they must remain usable while the panel is open.
    for (auto* knob : editor->pickupKnobs().knobs())
        EXPECT_TRUE (visibleInEditor (*editor, *knob));

    editor->settingsButton().onClick();
    EXPECT_FALSE (editor->isSettingsOpen());
    for (auto* control : panelControls)
        EXPECT_FALSE (visibleInEditor (*editor, *control));
    for (auto* child : editor->getChildren())
        EXPECT_EQ (child->isVisible(), visibleBefore[child]) << child->getName() << " " << typeid (*child).name();
}

// One click and its outcome, in the same editor coordinates that articulationCell() uses at the
// default size.
struct GridClick
{
    int x, y;
    int expectedCell; // -1 when the click misses every cell
};

// Columns start at x = 560, 702 and 844 and cells are 152 wide, so cell 0 covers x 560 to 711 and
// shares 702 to 711 with cell 1. Rows start at y = 245, 305 and 365 and cells are 47 high, so cell
// 0 ends at y = 291 and 292 to 304 is a gap. Right and bottom edges are exclusive, as in
// juce::Rectangle.
const GridClick gridClicks[] {
    { 560, 245, 0 },                    // top-left corner belongs to the cell
    { 559, 260, -1 },                   // just left of the grid
    { 702, 260, 0 },                    // overlap of cells 0 and 1: the lower index wins
    { 711, 291, 0 },                    // last pixel of cell 0, still inside cell 1 too
    { 712, 260, 1 },                    // cell 0's right edge is outside it
    { 853, 380, 7 },                    // overlap of cells 7 and 8
    { 854, 380, 8 },  { 600, 292, -1 }, // cell 0's bottom edge is outside it
    { 600, 300, -1 },                   // gap between rows
    { 600, 305, 3 },  { 995, 411, 8 },  // last pixel of the grid
    { 996, 400, -1 }, { 900, 412, -1 },
};

TEST_F (EditorWithRecorder, GridClicksSelectTheLowestCellContainingThePoint)
{
    HostGestureCounter host;
    processor.addListener (&host);
    openSettings();

    // No click in the table expects cell 6. A hit therefore has to change the value, and a miss is
    // recognised by the 6 being left in place.
    constexpr int unrelatedArticulation = 6;
    for (const auto& click : gridClicks)
    {
        // The reset comes before both counters are cleared, so any notification or repaint it
        // causes is not counted as an effect of the click.
        setRaw (ParameterIds::articulation, (float)unrelatedArticulation);
        // Assigning a fresh value keeps the object at the same address, so its registration as a
        // listener stays valid through the loop.
        host = {};
        recorder->clear();

        pressAt ({ click.x, click.y });

        const auto hit = click.expectedCell >= 0;
        const auto expected = hit ? click.expectedCell : unrelatedArticulation;
        // Checks the value the processor works with as well as the raw parameter on the next line,
        // so the two cannot drift apart unnoticed.
        EXPECT_EQ (processor.liveParameters().articulation(), expected) << click.x << ", " << click.y;
        EXPECT_EQ (raw (ParameterIds::articulation), (float)expected) << click.x << ", " << click.y;
        // A hit must send one balanced begin and end pair. A miss must send neither, or the host
        // would see a gesture in which nothing was touched.
        EXPECT_EQ (host.begins, hit ? 1 : 0) << click.x << ", " << click.y;
        EXPECT_EQ (host.ends, hit ? 1 : 0) << click.x << ", " << click.y;
        EXPECT_EQ (recorder->wholeRepaints, hit ? 1 : 0) << click.x << ", " << click.y;
    }

    // The counter is a local variable while the processor belongs to the fixture, so leaving it
    // registered would leave a dangling listener.
    processor.removeListener (&host);
}

TEST_F (EditorWithRecorder, ClickingTheSelectedCellStillSendsOneGesture)
{
    HostGestureCounter host;
    openSettings();
    setRaw (ParameterIds::articulation, 4.0f);
    // Registered after the value is set to 4, so the counts below cover the click alone.
    processor.addListener (&host);

    const auto cell = editor->settingsPanel().articulationCell (4);
    pressAt (cell.getCentre());

    EXPECT_EQ (host.begins, 1);
    // The click writes 4 over 4 and still has to report one change; skipping the write because the
    // value is equal would fail here.
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (processor.liveParameters().articulation(), 4);
    processor.removeListener (&host);
}

TEST_F (EditorWithRecorder, GridIgnoresClicksWhileThePanelIsClosed)
{
    HostGestureCounter host;
    processor.addListener (&host);

    // The cell's rectangle can be read while the panel is closed, so this click lands exactly
    // where cell 5 would be if the panel were open.
    pressAt (editor->settingsPanel().articulationCell (5).getCentre());

    // Zero is the starting articulation, since nothing in this test sets another one. Cell 5 would
    // have made it 5.
    EXPECT_EQ (processor.liveParameters().articulation(), 0);
    EXPECT_EQ (host.begins, 0);
    // No tick runs in this test, so the unconditional repaint of the first tick cannot blur this
    // count.
    EXPECT_EQ (recorder->wholeRepaints, 0);
    processor.removeListener (&host);
}

TEST_F (EditorWithRecorder, TimerRepaintsOnTheFirstTickAndWhenTheShownStateChanges)
{
    // A change to apply before a tick, and whether that tick must repaint the whole editor.
    struct Step
    {
        const char* what;
        std::function<void (DunmereAudioProcessor&)> change;
        bool repaints;
    };
    // The order matters, because each step starts from the state the previous one left. Repainting
    // depends on the clamped value: pickup 2 then 9 are both shown as 2, so the second causes no
    // repaint, while articulation 5 then -2 goes from 5 to 0 and does. The following -7 is shown
    // as 0 again and stays quiet.
    const Step steps[] {
        { "first tick", [] (auto&) {}, true },
        { "nothing changed", [] (auto&) {}, false },
        { "pickup to Neck", [] (auto& p) { storeRaw (p, "pickup", 2.0f); }, true },
        { "pickup beyond range, still shown as Neck", [] (auto& p) { storeRaw (p, "pickup", 9.0f); }, false },
        { "articulation", [] (auto& p) { storeRaw (p, "articulation", 5.0f); }, true },
        { "articulation below range", [] (auto& p) { storeRaw (p, "articulation", -2.0f); }, true },
        { "articulation below range again, still shown as Sustain", [] (auto& p) { storeRaw (p, "articulation", -7.0f); }, false },
        { "auto sustain on", [] (auto& p) { storeRaw (p, "auto_sustain", 1.0f); }, true },
        { "nothing changed again", [] (auto&) {}, false },
    };

    for (const auto& step : steps)
    {
        step.change (processor);
        // Cleared between the change and the tick, so that only repaints requested by the timer
        // are counted.
        recorder->clear();
        tick();
        EXPECT_EQ (recorder->wholeRepaints, step.repaints ? 1 : 0) << step.what;
    }
}

TEST_F (EditorWithRecorder, IconSpinDecaysBy087PerTickAndStopsWhereItIs)
{
    tick(); // the first tick's full repaint is not what this test looks at
    auto& button = editor->settingsButton();
    // The first value is the angle in radians and the second the speed in radians per second.
    button.setSpin ({ 0.0f, 1.0f });
    recorder->clear();

    // 0.87^n stays above 0.002 for n up to 44.
    constexpr int expectedMovingTicks = 44;
    // The speed is reduced before the angle moves, so tick n adds 0.87^n / 60 and the first tick
    // already adds 0.0145 rather than 1/60. All 44 terms add up to about 0.111 rad.
    double expectedAngle = 0.0;
    for (int n = 1; n <= expectedMovingTicks; ++n)
        expectedAngle += std::pow (0.87, n) / 60.0;

    int movingTicks = 0;
    // Running well past the 44 moving ticks also proves that the icon stays at rest: the other 56
    // ticks must neither turn it nor repaint anything.
    for (int i = 0; i < 100; ++i)
    {
        const auto before = button.spin().angle;
        recorder->clear();
        tick();

        // An exact comparison is meant here, since even the smallest change of angle counts as
        // movement and must come with a repaint of the button.
        if (!juce::exactlyEqual (button.spin().angle, before))
        {
            ++movingTicks;
            // A moving tick may ask for one area, the button's own bounds. Repainting more would
            // redraw the large background picture for a small icon.
            ASSERT_EQ (recorder->areas.size(), 1) << "tick " << i;
            EXPECT_EQ (recorder->areas.getFirst(), editor->settingsButton().getBounds());
        }
        else
        {
            EXPECT_TRUE (recorder->areas.isEmpty()) << "tick " << i;
        }
        EXPECT_EQ (recorder->wholeRepaints, 0);
    }

    EXPECT_EQ (movingTicks, expectedMovingTicks);
    EXPECT_NEAR (button.spin().angle, expectedAngle, 1e-4);
    // After 45 ticks the speed would be about 0.0019 by decay alone, far outside this tolerance,
    // so it has to be set to zero once it drops below the threshold.
    EXPECT_NEAR (button.spin().speed, 0.0f, 1e-5f);
}

// The tick moves the angle from 6.28 by 7 * 0.87 / 60 = 0.1015 to 6.3815, which wraps to about
// 0.098. The last check would catch an angle that was left above a full turn.
TEST_F (EditorWithRecorder, IconAngleWrapsAroundAFullTurn)
{
    editor->settingsButton().setSpin ({ 6.28f, 7.0f });
    tick();
    const auto expected = std::fmod (6.28f + 7.0f * 0.87f / 60.0f, 6.2831855f);
    EXPECT_NEAR (editor->settingsButton().spin().angle, expected, 1e-5f);
    EXPECT_LT (editor->settingsButton().spin().angle, 0.2f);
}

TEST_F (EditorWithRecorder, KnobChangesRepaintOnlyThePictureArea)
{
    // Uses up the first tick's full repaint. No tick follows the parameter change, so the repaints
    // seen below come from the change itself.
    tick();
    recorder->clear();
    setRaw (ParameterIds::neckTone, 4.0f);

    EXPECT_EQ (editor->pickupKnobs().neckToneKnob().getValue(), 4.0);
    EXPECT_EQ (recorder->wholeRepaints, 0);
    // One recorded area must be exactly the knob's square. The loop then allows further areas as
    // long as they stay inside the picture.
    EXPECT_TRUE (recorder->areas.contains (boundsInEditor (*editor, editor->pickupKnobs().neckToneKnob())));
    for (const auto& area : recorder->areas)
        EXPECT_TRUE (editor->guitarPicture().getBounds().contains (area)) << area.toString();
}

// Feeds mouse events straight into a slider, with all points in the knob's own coordinates.
struct KnobDrag : EditorFixture
{
    // Presses at one point of the knob, drags through the given points and lets go.
    void drag (juce::Slider& knob, juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        // The last argument of each event is the point where the press began, and it stays the
        // same for the whole drag.
        knob.mouseDown (mouseEventAt (knob, from, from));
        // Remembers where the drag ended so that the release happens there and adds no movement.
        // With an empty path it is the press point.
        auto last = from;
        for (const auto point : path)
        {
            knob.mouseDrag (mouseEventAt (knob, point, from));
            last = point;
        }
        knob.mouseUp (mouseEventAt (knob, last, from));
    }
};

// Ten units spread over 230 pixels make 23 pixels per unit, with upward movement increasing the
// value. The drags below start at different heights to show that the distance counts, not the
// position.
TEST_F (KnobDrag, TwoHundredThirtyPixelsUpCoverTheWholeRange)
{
    auto& knob = editor->pickupKnobs().bridgeVolumeKnob();
    setRaw (ParameterIds::bridgeVolume, 0.0f);
    HostGestureCounter host;
    processor.addListener (&host);

    // From y = 130 to y = -100 is 230 pixels, so 0 becomes 10. The end point lies above the knob,
    // and the two moves together still form one gesture.
    drag (knob, { 67, 130 }, { { 67, 100 }, { 67, -100 } });
    EXPECT_FLOAT_EQ (raw (ParameterIds::bridgeVolume), 10.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    setRaw (ParameterIds::bridgeVolume, 0.0f);
    // 23 pixels up is a tenth of the range, so 0 becomes 1.
    drag (knob, { 67, 100 }, { { 67, 77 } });
    EXPECT_NEAR (raw (ParameterIds::bridgeVolume), 1.0f, 0.011f);

    setRaw (ParameterIds::bridgeVolume, 10.0f);
    // 115 pixels down is half the range, so 10 becomes 5.
    drag (knob, { 67, 20 }, { { 67, 135 } });
    EXPECT_NEAR (raw (ParameterIds::bridgeVolume), 5.0f, 0.011f);

    // Continues from the 5 left by the previous drag, so the value is not set again here.
    drag (knob, { 20, 60 }, { { 120, 60 }, { 130, 60 } });
    EXPECT_NEAR (raw (ParameterIds::bridgeVolume), 5.0f, 0.011f) << "horizontal movement alone does nothing";

    processor.removeListener (&host);
}

TEST_F (KnobDrag, DoubleClickReturnsEachKnobToItsDefault)
{
    // Must list the parameters in the same order as knobs() returns the sliders, because the loop
    // pairs them by index.
    const char* const ids[] { ParameterIds::bridgeVolume, ParameterIds::bridgeTone, ParameterIds::neckVolume, ParameterIds::neckTone };
    const auto knobs = editor->pickupKnobs().knobs();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Any value other than the default of 10 would do; it makes sure the double click has
        // something to restore.
        setRaw (ids[i], 3.0f);
        knobs[i]->mouseDoubleClick (mouseEventAt (*knobs[i], { 60, 60 }, { 60, 60 }, 2));
        EXPECT_FLOAT_EQ (raw (ids[i]), 10.0f) << ids[i];
        EXPECT_EQ (knobs[i]->getValue(), 10.0) << ids[i];
    }
}

// The sliders handle the mouse, while the visible knob is drawn elsewhere from the theme's
// pictures. Anything the slider painted itself would cover that drawing.
TEST_F (EditorFixture, KnobsAreInvisibleRotarySliders)
{
    for (auto* knob : editor->pickupKnobs().knobs())
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_NE (dynamic_cast<InvisibleRotaryLookAndFeel*> (&knob->getLookAndFeel()), nullptr);

        const auto image = knob->createComponentSnapshot (knob->getLocalBounds());
        // Every third pixel in both directions is enough to notice a track, thumb or outline
        // without reading the whole image.
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "a knob slider painted at " << x << ", " << y;
    }
    // The invisible look must stay limited to the knobs; the output trim is an ordinary slider
    // that has to be seen.
    EXPECT_EQ (dynamic_cast<InvisibleRotaryLookAndFeel*> (&editor->settingsPanel().outputTrimSlider().getLookAndFeel()), nullptr);
}

// JUCE keeps a slider's text box as a Label among its children. Returns the first one, or nullptr
// when the slider has none.
juce::Label* textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

TEST_F (EditorFixture, OutputTrimTextBoxShowsDecibelsAndAcceptsTypedValues)
{
    auto& trim = editor->settingsPanel().outputTrimSlider();
    auto* textBox = textBoxOf (trim);
    ASSERT_NE (textBox, nullptr);
    EXPECT_EQ (trim.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ (trim.getTextBoxWidth(), 70);
    EXPECT_EQ (trim.getTextBoxHeight(), 24);

    auto* parameter = processor.parameters.getParameter (ParameterIds::output);
    EXPECT_EQ (textBox->getText(), "-2.0 dB");
    // The box must show the parameter's own text plus the unit, so the editor and the host display
    // the same number.
    EXPECT_EQ (textBox->getText(), parameter->getText (parameter->getValue(), 0) + " dB");

    struct Typed
    {
        const char* text;
        float expectedDb;
        const char* shown;
    };
    // Covers a plain number, a number with its unit, and values beyond both ends of the range: 40
    // is limited to 6 dB and -99 to -24 dB.
    for (const auto& typed :
         { Typed { "-6", -6.0f, "-6.0 dB" }, Typed { "3.5 dB", 3.5f, "3.5 dB" }, Typed { "40", 6.0f, "6.0 dB" }, Typed { "-99 dB", -24.0f, "-24.0 dB" } })
    {
        // The synchronous notification makes the slider take the text over before the next line
        // reads the parameter.
        textBox->setText (typed.text, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (raw (ParameterIds::output), typed.expectedDb) << typed.text;
        EXPECT_EQ (textBox->getText(), typed.shown) << typed.text;
    }
}

TEST_F (EditorFixture, PanelControlsFollowTheirParameters)
{
    auto& box = editor->settingsPanel().pitchBendRangeBox();
    const juce::StringArray ranges { "+/- 1 semitone",  "+/- 2 semitones",  "+/- 3 semitones", "+/- 5 semitones",
                                     "+/- 7 semitones", "+/- 12 semitones", "+/- 24 semitones" };
    ASSERT_EQ (box.getNumItems(), ranges.size());
    for (int i = 0; i < ranges.size(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), ranges[i]);
        // Item ids start at 1 because a ComboBox uses 0 for no selection, so the id is the
        // parameter's index plus one.
        EXPECT_EQ (box.getItemId (i), i + 1);
    }
    EXPECT_EQ (box.getSelectedId(), 2);

    // Id 4 is index 3, the fourth range, which is 5 semitones. The raw parameter holds the index,
    // not the number of semitones.
    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (ParameterIds::pitchBendRange), 3.0f);
    EXPECT_FLOAT_EQ (processor.pitchBendRangeSemitones(), 5.0f);
    // Now the other direction: index 6 set on the parameter must select id 7 in the box.
    setRaw (ParameterIds::pitchBendRange, 6.0f);
    EXPECT_EQ (box.getSelectedId(), 7);

    auto& sustain = editor->settingsPanel().autoSustainButton();
    EXPECT_TRUE (sustain.getClickingTogglesState());
    EXPECT_FALSE (sustain.getToggleState());
    sustain.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (ParameterIds::autoSustain), 1.0f);
    EXPECT_TRUE (processor.liveParameters().autoSustain());
    setRaw (ParameterIds::autoSustain, 0.0f);
    EXPECT_FALSE (sustain.getToggleState());
}

TEST_F (EditorFixture, ControlsCarryTheirTooltips)
{
    struct Tip
    {
        // SettableTooltipClient is the base that sliders, buttons and combo boxes share, so one
        // table can hold them all.
        juce::SettableTooltipClient& control;
        const char* text;
    };
    const Tip tips[] {
        { editor->pickupKnobs().bridgeVolumeKnob(), "Bridge volume" },
        { editor->pickupKnobs().bridgeToneKnob(), "Bridge tone" },
        { editor->pickupKnobs().neckVolumeKnob(), "Neck volume" },
        { editor->pickupKnobs().neckToneKnob(), "Neck tone" },
        { editor->settingsPanel().outputTrimSlider(), "Utility output trim after the clean DI model" },
        { editor->settingsPanel().autoSustainButton(), "Note Off adds no extra hand damping; the physical string decays naturally." },
        { editor->settingsButton(), "Settings and articulations" },
        { editor->settingsPanel().pitchBendRangeBox(), "MIDI pitch wheel range" },
    };
    for (const auto& tip : tips)
        EXPECT_EQ (tip.control.getTooltip(), tip.text);

    auto& tooltipWindow = editor->tooltipWindow();
    // Being a child of the editor, the tooltip is drawn inside it and not in a desktop window of
    // its own.
    EXPECT_EQ (tooltipWindow.getParentComponent(), editor.get());
    EXPECT_EQ (tooltipWindow.findColour (juce::TooltipWindow::backgroundColourId), Theme::tooltipFill);
    EXPECT_EQ (tooltipWindow.findColour (juce::TooltipWindow::textColourId), Theme::text);
    EXPECT_EQ (tooltipWindow.findColour (juce::TooltipWindow::outlineColourId), Theme::tooltipOutline);
}

TEST_F (EditorFixture, KeyboardStartsAtTheLowestKeyswitchInTheEditorsColours)
{
    auto& keyboard = editor->keyboardHost().keyboard();
    EXPECT_EQ (keyboard.getRangeStart(), 12);
    EXPECT_EQ (keyboard.getRangeEnd(), 88);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 12);
    // Middle C, note 60, is named C3 under this setting, so the lowest key, 12, is named C-1.
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 3);
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);

    struct KeyColour
    {
        int id;
        juce::Colour colour;
    };
    for (const auto& c : { KeyColour { juce::MidiKeyboardComponent::whiteNoteColourId, Theme::whiteKey },
                           KeyColour { juce::MidiKeyboardComponent::blackNoteColourId, Theme::blackKey },
                           KeyColour { juce::MidiKeyboardComponent::keySeparatorLineColourId, Theme::keySeparator },
                           KeyColour { juce::MidiKeyboardComponent::keyDownOverlayColourId, Theme::keyDownOverlay },
                           KeyColour { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Theme::keyHoverOverlay },
                           KeyColour { juce::MidiKeyboardComponent::textLabelColourId, Theme::keyText } })
        EXPECT_EQ (keyboard.findColour (c.id), c.colour) << c.id;
}
} // namespace

TEST_F (EditorFixture, StrumControlsFollowTheirParametersAndTheStatusBarNamesTheHeldChord)
{
    // The control panel spans x 35 to 430 and y 145 to 685 at the default size. The strum controls
    // must lie inside it, clear of each other and of the guitar setup boxes.
    const juce::Rectangle<int> panel (35, 145, 395, 540);
    const juce::Rectangle<int> strumRow[] { boundsInEditor (*editor, editor->strumPanel().strumButton()),
                                            boundsInEditor (*editor, editor->strumPanel().voicingBox()),
                                            boundsInEditor (*editor, editor->strumPanel().strumTimeSlider()) };
    for (size_t i = 0; i < std::size (strumRow); ++i)
    {
        EXPECT_TRUE (panel.contains (strumRow[i])) << strumRow[i].toString();
        for (const auto& other : { boundsInEditor (*editor, editor->guitarSetup().midiModeBox()),
                                   boundsInEditor (*editor, editor->guitarSetup().tuningBox()),
                                   boundsInEditor (*editor, editor->guitarSetup().capoBox()) })
            EXPECT_FALSE (strumRow[i].intersects (other)) << strumRow[i].toString();
        if (i > 0)
        {
            EXPECT_FALSE (strumRow[i].intersects (strumRow[i - 1]));
        }
    }

    // The status bar's text is refreshed by the timer, so a tick is needed before each comparison
    // of the text.
    editor->timerCallback();
    EXPECT_EQ (editor->statusBar().text(), "BRIDGE    |    SUSTAIN");
    EXPECT_FALSE (editor->strumPanel().strumButton().getToggleState());

    editor->strumPanel().strumButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (raw ("strum"), 1.0f);
    setRaw ("voicing", 1);
    EXPECT_EQ (editor->strumPanel().voicingBox().getText(), "Guitar chord");
    setRaw ("strum_time", 40);
    EXPECT_EQ (editor->strumPanel().strumTimeSlider().getValue(), 40.0);

    // Hold A minor through the processor, as the keyboard would.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    // The channel count and length fit the block size announced to prepareToPlay() above.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Notes 45, 48 and 52 are A, C and E. All start at sample 0, so a single processBlock() call
    // is enough for the whole chord to be held.
    for (int note : { 45, 48, 52 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), 0);
    processor.processBlock (buffer, midi);
    editor->timerCallback();
    EXPECT_EQ (editor->statusBar().text(), "BRIDGE    |    SUSTAIN    |    STRUM  Am");
    EXPECT_TRUE (editor->keyboardHost().keyboard().areStrumKeysShown());

    // No note off has been sent, so the chord is still held; turning strum off must by itself
    // remove the chord name and the strum keys.
    setRaw ("strum", 0);
    editor->timerCallback();
    EXPECT_EQ (editor->statusBar().text(), "BRIDGE    |    SUSTAIN");
    EXPECT_FALSE (editor->keyboardHost().keyboard().areStrumKeysShown());
}
} // namespace dunmere
