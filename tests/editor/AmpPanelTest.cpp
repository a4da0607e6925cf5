// The amp page: reached from its button beside the gear, a control for every
// rig parameter, bound to it, laid out inside the page without overlaps.
#include "EditorTestSupport.h"

namespace dunmere
{
namespace
{
std::vector<const char*> rigParameterIds() { return { std::begin (ParameterIds::rigControls), std::end (ParameterIds::rigControls) }; }
} // namespace

TEST_F (EditorFixture, TheAmpButtonOpensAndClosesTheAmpPageInPlaceOfTheSettings)
{
    const auto button = editor->ampButton().getBounds();
    EXPECT_FALSE (button.intersects (editor->settingsButton().getBounds()));
    EXPECT_LT (button.getRight(), editor->settingsButton().getX());
    EXPECT_FALSE (editor->isAmpPageOpen());

    // With the settings open first, the click has to close them as well as open the amp page.
    openSettings();
    // Calling the handler directly runs it at once, with no mouse event or message loop.
    editor->ampButton().onClick();
    EXPECT_TRUE (editor->isAmpPageOpen());
    EXPECT_FALSE (editor->isSettingsOpen());
    EXPECT_FALSE (editor->ampPanel().frame().intersects (button)) << "the page must not cover its button";

    editor->settingsButton().onClick();
    EXPECT_FALSE (editor->isAmpPageOpen());
    EXPECT_TRUE (editor->isSettingsOpen());
}

TEST_F (EditorFixture, EveryRigControlSitsOnTheAmpPageApartFromTheOthers)
{
    editor->ampButton().onClick();
    for (float scale : { 0.75f, 1.0f, 1.4f })
    {
        // The three sizes are 825 x 750, 1100 x 1000 and 1540 x 1400, so a layout that fits only
        // the middle one is caught.
        editor->setSize (juce::roundToInt (1100.0f * scale), juce::roundToInt (1000.0f * scale));
        const auto frame = editor->ampPanel().frame();
        EXPECT_TRUE (editor->guitarPicture().getBounds().contains (frame));
        std::vector<std::pair<const char*, juce::Rectangle<int>>> areas;
        for (const auto* id : rigParameterIds())
        {
            auto* control = editor->ampPanel().control (id);
            ASSERT_NE (control, nullptr) << id;
            EXPECT_TRUE (visibleInEditor (*editor, *control)) << id;
            areas.push_back ({ id, boundsInEditor (*editor, *control) });
        }
        // This button is not among the rig parameters, so it is added by hand to take part in the
        // same checks.
        areas.push_back ({ "impulse response file", boundsInEditor (*editor, editor->ampPanel().impulseResponseButton()) });
        for (const auto& [id, area] : areas)
        {
            EXPECT_TRUE (frame.contains (area)) << id << " at " << scale;
            // This compares the pointers, not the text, which is enough to skip an area paired
            // with itself because both loops walk the same list. Rectangles that only share an
            // edge do not intersect, so controls may touch.
            for (const auto& [other, otherArea] : areas)
                EXPECT_TRUE (id == other || !area.intersects (otherArea)) << id << " and " << other << " at " << scale;
        }
    }
}

TEST_F (EditorFixture, TheAmpPagesControlsSetTheirParameters)
{
    editor->ampButton().onClick();
    auto& page = editor->ampPanel();

    // A cast to a reference throws when the control is of another kind, so each line also checks
    // the widget type. The synchronous notification reaches the listeners before the call returns,
    // so the parameter can be read on the next line.
    dynamic_cast<juce::Button&> (*page.control ("rig")).setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("rig"), 1.0f);
    dynamic_cast<juce::Slider&> (*page.control ("amp_gain")).setValue (7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("amp_gain"), 7.5f);
    dynamic_cast<juce::Slider&> (*page.control ("delay_time")).setValue (250.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("delay_time"), 250.0f);
    // A choice is stored as its item index, so the second item reads back as 1.0.
    dynamic_cast<juce::ComboBox&> (*page.control ("amp_voicing")).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("amp_voicing"), 1.0f);
    dynamic_cast<juce::ComboBox&> (*page.control ("cab")).setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("cab"), 4.0f);

    // And show what a host or a preset sets.
    setRaw ("reverb_mix", 0.4f);
    // 0.4f widened to double is not exactly 0.4, hence the tolerance.
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (*page.control ("reverb_mix")).getValue(), 0.4, 1.0e-6);
    setRaw ("delay_note", 5.0f);
    EXPECT_EQ (dynamic_cast<juce::ComboBox&> (*page.control ("delay_note")).getText(), "1/4");

    const auto folder = juce::File (DUNMERE_ARTEFACTS_DIR).getChildFile ("editor");
    folder.createDirectory();
    const auto shot = snapshot();
    auto out = folder.getChildFile ("amp-page.png").createOutputStream();
    ASSERT_NE (out, nullptr);
    // JUCE opens an existing file for output at its end. Without the rewind and the truncation, a
    // new picture would be appended to the one from an earlier run.
    out->setPosition (0);
    out->truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, *out));
}

TEST_F (EditorFixture, TheAmpPageNamesTheUsersImpulseResponseOrWhyItIsNotPlaying)
{
    const auto folder = juce::File::createTempFile ("").getSiblingFile ("dunmere-amp-page-ir");
    ASSERT_TRUE (folder.createDirectory());
    const auto room = folder.getChildFile ("small room.wav");
    juce::AudioBuffer<float> response (1, 64);
    // A new AudioBuffer holds undefined samples, so it is cleared before the two impulses are set.
    response.clear();
    response.setSample (0, 0, 0.8f);
    response.setSample (0, 9, -0.3f);
    {
        // The writer completes the WAV header and closes the stream when it is destroyed, so this
        // block has to end before the processor reads the file.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (room.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (response, 0, 64));
    }
    editor->ampButton().onClick();
    ASSERT_TRUE (processor.chooseUserImpulseResponse (room).wasOk());
    // Called by hand because no message loop runs here to fire the timer that refreshes the page's
    // text.
    editor->timerCallback();
    EXPECT_EQ (editor->ampPanel().impulseResponseText(), "small room.wav");

    juce::MemoryBlock state;
    // The state is saved while the file still exists and restored once its folder is gone, so it
    // names a response that can no longer be loaded.
    processor.getStateInformation (state);
    ASSERT_TRUE (folder.deleteRecursively());
    processor.setStateInformation (state.getData(), (int)state.getSize());
    // The restored choice is followed first and the page refreshed after it, so that the text
    // shows the outcome of the failed load.
    processor.followRigChoices();
    editor->timerCallback();
    EXPECT_TRUE (editor->ampPanel().impulseResponseText().contains ("Tweed 1x12 Open")) << editor->ampPanel().impulseResponseText();
}
} // namespace dunmere
