// The strum panel's pattern row: its controls write their parameters, it shows
// only while strum mode is on, and its steps light the one the processor plays.
#include "EditorTestSupport.h"
#include "editor/Theme.h"
#include "engine/playing/StrumPattern.h"

#include <functional>
#include <set>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Preparing the processor is left to each test, since the one that just moves controls renders no
// audio.
struct StrumPanelFixture : EditorFixture
{
    StrumPanel& panel() { return editor->strumPanel(); }

    void prepare()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // For a person to look at, as the README shows it.
    void saveScreenshot (const juce::Image& shot, const char* name)
    {
        const auto folder = juce::File (DUNMERE_ARTEFACTS_DIR).getChildFile ("editor");
        folder.createDirectory();
        auto out = folder.getChildFile (name).createOutputStream();
        // A failed assertion returns from this helper alone, before the null stream is used. The
        // calling test goes on, though it is marked as failed.
        ASSERT_NE (out, nullptr);
        // The stream starts at the end of an existing file, so it is rewound and cut to length
        // zero before the new picture is written.
        out->setPosition (0);
        out->truncate();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, *out));
    }

    // Runs one block of 512 samples, about 10.7 ms. The MIDI buffer is taken by value because
    // processBlock needs one it may change; without an argument, time just passes.
    void render (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor.processBlock (buffer, midi);
    }
};
} // namespace

TEST_F (StrumPanelFixture, PatternRowControlsWriteTheirParameters)
{
    struct Case
    {
        const char* id;
        std::function<void()> change;
        float expected;
    };
    // In the box and the parameter a pattern sits one place after its StrumPattern index. Bossa is
    // chosen before item 0, so the return to 0 is a real change and cannot pass on a value that
    // was 0 already.
    const Case cases[] {
        { ParameterIds::strumPattern,
          [this] { panel().patternBox().setSelectedItemIndex (1 + StrumPattern::bossa, juce::sendNotificationSync); },
          (float)(1 + StrumPattern::bossa) },
        { ParameterIds::strumPattern, [this] { panel().patternBox().setSelectedItemIndex (0, juce::sendNotificationSync); }, 0.0f },
        { ParameterIds::strumPatternSpeed, [this] { panel().patternSpeedBox().setSelectedItemIndex (2, juce::sendNotificationSync); }, 2.0f },
        { ParameterIds::strumChordChange, [this] { panel().chordChangeBox().setSelectedItemIndex (1, juce::sendNotificationSync); }, 1.0f },
        { ParameterIds::strumSwing, [this] { panel().swingSlider().setValue (62.0, juce::sendNotificationSync); }, 62.0f },
    };
    for (const auto& c : cases)
    {
        c.change();
        EXPECT_FLOAT_EQ (raw (c.id), c.expected) << c.id;
    }
    // The steps follow the chosen pattern, from the box and from the host alike.
    setRaw (ParameterIds::strumPattern, (float)(1 + StrumPattern::waltz));
    // The box counts from 1 + the pattern, while the steps report the bare StrumPattern index, so
    // both sides of the offset are checked.
    EXPECT_EQ (panel().patternBox().getSelectedItemIndex(), 1 + StrumPattern::waltz);
    EXPECT_EQ (panel().patternSteps().pattern(), (int)StrumPattern::waltz);
    EXPECT_EQ (panel().patternSteps().stepCount(), stepCount (describe (StrumPattern::waltz)));
}

TEST_F (StrumPanelFixture, PatternRowShowsOnlyWhileStrumIsOnWithoutMovingTheFirstRow)
{
    // Both positions are taken while strum is off and compared once the row has appeared.
    const auto strumButton = boundsInEditor (*editor, panel().strumButton());
    const auto timeSlider = boundsInEditor (*editor, panel().strumTimeSlider());
    prepare();
    editor->timerCallback();
    EXPECT_FALSE (visibleInEditor (*editor, panel().patternRow()));

    // The order follows a running host: the parameter changes, a block is processed, then the
    // editor's timer refreshes the panel.
    setRaw (ParameterIds::strum, 1.0f);
    render();
    editor->timerCallback();
    EXPECT_TRUE (visibleInEditor (*editor, panel().patternRow()));
    EXPECT_EQ (boundsInEditor (*editor, panel().strumButton()), strumButton);
    EXPECT_EQ (boundsInEditor (*editor, panel().strumTimeSlider()), timeSlider);
    const auto row = boundsInEditor (*editor, panel().patternRow());
    // The row has to fit between the slider above, the status bar below and the settings panel to
    // its right.
    EXPECT_GE (row.getY(), timeSlider.getBottom());
    EXPECT_LE (row.getBottom(), editor->statusBar().getY());
    EXPECT_LE (row.getRight(), editor->settingsPanel().frame().getX()) << "clear of the settings panel";

    // A click on the pattern box reaches it.
    editor->setVisible (true);
    // getComponentAt returns the deepest component at the point, which may be a child inside the
    // box, such as its text label. Either counts as reaching the box. It finds visible components,
    // hence the setVisible before it.
    auto* hit = editor->getComponentAt (boundsInEditor (*editor, panel().patternBox()).getCentre());
    EXPECT_TRUE (hit == &panel().patternBox() || panel().patternBox().isParentOf (hit));
}

TEST_F (StrumPanelFixture, StepsLightTheStepTheProcessorPlays)
{
    prepare();
    setRaw (ParameterIds::strum, 1.0f);
    panel().patternBox().setSelectedItemIndex (1 + StrumPattern::rockEighths, juce::sendNotificationSync);
    juce::MidiBuffer chord;
    // An open E major shape with one note for each string: frets 0 2 2 1 0 0 over the open notes
    // 40 45 50 55 59 64.
    for (const auto note : { 40, 47, 52, 56, 59, 64 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    render (chord);

    auto& steps = panel().patternSteps();
    std::set<int> lit;
    for (int block = 0; block < 48; ++block) // half a second at 120 bpm: a beat
    {
        // No block is processed between the timer call and the reading of the step, so the light
        // and the processor can be compared exactly.
        render();
        editor->timerCallback();
        const auto playing = processor.performance().patternStepShown();
        ASSERT_GE (playing, 0) << block;
        EXPECT_EQ (steps.litStep(), playing) << block;
        // The set keeps distinct steps, so a light stuck on one step would leave its size at 1 and
        // fail below.
        lit.insert (playing);
    }
    EXPECT_GE (lit.size(), 2u) << "the light moves with the pattern";

    // The lit step is drawn in the accent fill, an unlit one is not.
    const auto shot = steps.createComponentSnapshot (steps.getLocalBounds());
    // Two pixels in from the corner, to sample inside the step's area and not on its edge.
    const auto litCorner = steps.stepArea (steps.litStep()).getTopLeft().toInt() + juce::Point<int> (2, 2);
    // The remainder wraps past the last step: with 8 steps, lit step 7 gives step 1. With more
    // than two steps the result differs from the lit one.
    const auto other = (steps.litStep() + 2) % steps.stepCount();
    const auto otherCorner = steps.stepArea (other).getTopLeft().toInt() + juce::Point<int> (2, 2);
    EXPECT_TRUE (coloursClose (shot.getPixelAt (litCorner.x, litCorner.y), Theme::selectedCellFill, 2))
        << describe (shot.getPixelAt (litCorner.x, litCorner.y));
    // The match above allows a difference of 2, while this one demands more than 40, so a faintly
    // different shade does not count as unlit.
    EXPECT_FALSE (coloursClose (shot.getPixelAt (otherCorner.x, otherCorner.y), Theme::selectedCellFill, 40));
    // The 12 pixels of margin could reach past the editor's edge, so the area is cut back to its
    // bounds.
    saveScreenshot (snapshot().getClippedImage (panel().getBounds().expanded (12).getIntersection (editor->getLocalBounds())), "strum-panel-pattern.png");

    // Released, the pattern stops and so does the light.
    juce::MidiBuffer release;
    for (const auto note : { 40, 47, 52, 56, 59, 64 })
        release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    render (release);
    // 24 blocks are 12288 samples or 256 ms, a little over two sixteenths.
    for (int block = 0; block < 24; ++block) // past the next step, a sixteenth of 125 ms
        render();
    editor->timerCallback();
    EXPECT_EQ (steps.litStep(), -1);
}
} // namespace dunmere
