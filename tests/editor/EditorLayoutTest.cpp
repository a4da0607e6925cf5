#include "EditorTestSupport.h"

namespace
{
using Access = EditorTestAccess;
using Editor = DunmereAudioProcessorEditor;

// Every stored rectangle is the design value k scaled by s = width / 1100 and rounded.
int R (float k, float s) { return juce::roundToInt (k * s); }

juce::Rectangle<int> designRect (float x, float y, float w, float h, float s) { return { R (x, s), R (y, s), R (w, s), R (h, s) }; }

struct DesignedArea
{
    const char* name;
    juce::Rectangle<int> (*area) (const Editor&);
    float x, y, w, h;
};

const DesignedArea designedAreas[] {
    { "bridgeVolumeArea", Access::bridgeVolumeArea, 55, 205, 135, 135 },    { "bridgeToneArea", Access::bridgeToneArea, 225, 205, 135, 135 },
    { "neckVolumeArea", Access::neckVolumeArea, 55, 430, 135, 135 },        { "neckToneArea", Access::neckToneArea, 225, 430, 135, 135 },
    { "settingsPanelArea", Access::settingsPanelArea, 535, 125, 525, 570 }, { "outputTrimArea", Access::outputTrimArea, 565, 500, 465, 34 },
    { "autoSustainArea", Access::autoSustainArea, 565, 600, 465, 44 },      { "pitchBendRangeArea", Access::pitchBendRangeArea, 825, 552, 205, 30 },
};

class EditorLayoutAtScale : public EditorFixture, public ::testing::WithParamInterface<float>
{
};

TEST_P (EditorLayoutAtScale, PlacesEveryAreaAtItsScaledDesignPosition)
{
    const auto s = GetParam();
    const auto W = juce::roundToInt (1100.0f * s);
    const auto H = juce::roundToInt (1000.0f * s);
    editor->setSize (W, H);

    for (const auto& designed : designedAreas)
        EXPECT_EQ (designed.area (*editor), designRect (designed.x, designed.y, designed.w, designed.h, s)) << designed.name << " at s = " << s;

    const std::array<float, 3> columns { 560, 702, 844 };
    const std::array<float, 3> rows { 245, 305, 365 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (Access::articulationCell (*editor, i), designRect (columns[(size_t)(i % 3)], rows[(size_t)(i / 3)], 152, 47, s)) << "cell " << i;

    EXPECT_EQ (Access::backgroundArea (*editor), juce::Rectangle<int> (0, 0, W, R (710, s)));
    EXPECT_EQ (Access::statusBarArea (*editor), juce::Rectangle<int> (0, R (710, s), W, R (25, s)));
    const juce::Rectangle<int> expectedKeyboard (0, R (710, s) + R (25, s), W, H - R (710, s) - R (25, s));
    EXPECT_EQ (Access::keyboardArea (*editor), expectedKeyboard);
    EXPECT_EQ (Access::keyboard (*editor).getBounds(), expectedKeyboard);
    EXPECT_FLOAT_EQ (Access::keyboard (*editor).getKeyWidth(), 22.0f * s);

    EXPECT_EQ (Access::settingsButton (*editor).getBounds(), juce::Rectangle<int> (W - R (18, s) - R (52, s), R (18, s), R (52, s), R (52, s)));

    // The child components sit exactly on their areas.
    EXPECT_EQ (Access::bridgeVolumeKnob (*editor).getBounds(), Access::bridgeVolumeArea (*editor));
    EXPECT_EQ (Access::bridgeToneKnob (*editor).getBounds(), Access::bridgeToneArea (*editor));
    EXPECT_EQ (Access::neckVolumeKnob (*editor).getBounds(), Access::neckVolumeArea (*editor));
    EXPECT_EQ (Access::neckToneKnob (*editor).getBounds(), Access::neckToneArea (*editor));
    EXPECT_EQ (Access::outputTrimSlider (*editor).getBounds(), Access::outputTrimArea (*editor));
    EXPECT_EQ (Access::autoSustainButton (*editor).getBounds(), Access::autoSustainArea (*editor));
    EXPECT_EQ (Access::pitchBendRangeBox (*editor).getBounds(), Access::pitchBendRangeArea (*editor));
}

INSTANTIATE_TEST_SUITE_P (MinimumDefaultAndMaximumSize, EditorLayoutAtScale, ::testing::Values (0.75f, 1.0f, 1.4f));

TEST_F (EditorFixture, DefaultSizeLayoutMatchesTheDesign)
{
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 1000);
    EXPECT_EQ (Access::keyboard (*editor).getBounds(), juce::Rectangle<int> (0, 735, 1100, 265));
    EXPECT_EQ (Access::settingsButton (*editor).getBounds(), juce::Rectangle<int> (1030, 18, 52, 52));
    EXPECT_EQ (Access::autoSustainButton (*editor).getBounds(), juce::Rectangle<int> (565, 600, 465, 44));

    // Columns are 142 apart but cells 152 wide, so neighbours overlap by 10; rows leave a 13 px gap.
    EXPECT_EQ (Access::articulationCell (*editor, 0).getRight() - Access::articulationCell (*editor, 1).getX(), 10);
    EXPECT_EQ (Access::articulationCell (*editor, 3).getY() - Access::articulationCell (*editor, 0).getBottom(), 13);
}

TEST_F (EditorFixture, KeyboardKeepsAtLeastOnePixelWhenTheEditorIsTooShort)
{
    editor->setSize (1100, 600);
    EXPECT_EQ (Access::keyboard (*editor).getHeight(), 1);
    EXPECT_EQ (Access::keyboard (*editor).getY(), 735);
}

TEST_F (EditorFixture, ResizingIsLimitedAndKeepsTheAspectRatio)
{
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.1);

    struct Request
    {
        int width, height;
    };
    for (const auto request : { Request { 2000, 2000 }, Request { 400, 300 }, Request { 1200, 900 }, Request { 1320, 1200 } })
    {
        editor->setBoundsConstrained ({ 0, 0, request.width, request.height });
        const auto w = editor->getWidth();
        const auto h = editor->getHeight();
        EXPECT_GE (w, 825) << request.width << " x " << request.height;
        EXPECT_LE (w, 1540) << request.width << " x " << request.height;
        EXPECT_GE (h, 750) << request.width << " x " << request.height;
        EXPECT_LE (h, 1400) << request.width << " x " << request.height;
        EXPECT_NEAR ((double)w / (double)h, 1.1, 0.002) << w << " x " << h;
    }
}
} // namespace
