/*
 * Checks the editor's geometry as plain rectangles in editor coordinates, without painting
 * anything. One parameterised fixture resizes the editor to its smallest, default and largest
 * size, then tests containment, overlap and proportional scaling on named lists of areas. Plain
 * fixture tests pin the exact default positions, the limits of resizing and a window that is too
 * short. The scaling test needs the editor to start at 1100 x 1000, because it measures the
 * default layout before resizing.
 */
#include "EditorTestSupport.h"

#include <string>
#include <vector>

namespace dunmere
{
namespace
{
using Editor = DunmereAudioProcessorEditor;

// The name is more than a label for messages: the overlap check reads the cell number out of it
// and the scaling test skips the keyboard by it, so renaming an entry can change what is checked.
struct NamedArea
{
    std::string name;
    juce::Rectangle<int> area;
};

// Every stored area, the child components' bounds among them.
std::vector<NamedArea> areasOf (Editor& e)
{
    // Components nested in a panel are converted with boundsInEditor(), so all entries share one
    // coordinate system. The order must not depend on the size, because the scaling test compares
    // two of these lists index by index.
    std::vector<NamedArea> areas {
        { "backgroundArea", e.guitarPicture().getBounds() },
        { "statusBarArea", e.statusBar().getBounds() },
        { "keyboardArea", e.keyboardHost().getBounds() },
        { "bridgeVolumeArea", boundsInEditor (e, e.pickupKnobs().bridgeVolumeKnob()) },
        { "bridgeToneArea", boundsInEditor (e, e.pickupKnobs().bridgeToneKnob()) },
        { "neckVolumeArea", boundsInEditor (e, e.pickupKnobs().neckVolumeKnob()) },
        { "neckToneArea", boundsInEditor (e, e.pickupKnobs().neckToneKnob()) },
        { "settings button", e.settingsButton().getBounds() },
        { "settingsPanelArea", e.settingsPanel().frame() },
        { "outputTrimArea", boundsInEditor (e, e.settingsPanel().outputTrimSlider()) },
        { "autoSustainArea", boundsInEditor (e, e.settingsPanel().autoSustainButton()) },
        { "pitchBendRangeArea", boundsInEditor (e, e.settingsPanel().pitchBendRangeBox()) },
    };
    for (int i = 0; i < Articulation::count; ++i)
        areas.push_back ({ "cell " + std::to_string (i), e.settingsPanel().articulationCell (i) });
    return areas;
}

// The settings panel's own controls: none may cover another, except that
// neighbouring grid cells in a row overlap (the higher index paints over).
std::vector<NamedArea> settingsControlsOf (Editor& e)
{
    std::vector<NamedArea> controls {
        { "outputTrimArea", boundsInEditor (e, e.settingsPanel().outputTrimSlider()) },
        { "autoSustainArea", boundsInEditor (e, e.settingsPanel().autoSustainButton()) },
        { "pitchBendRangeArea", boundsInEditor (e, e.settingsPanel().pitchBendRangeBox()) },
    };
    for (int i = 0; i < Articulation::count; ++i)
        controls.push_back ({ "cell " + std::to_string (i), e.settingsPanel().articulationCell (i) });
    return controls;
}

// Tells whether two names are cells side by side in one row of three. Cells 3 and 4 are
// neighbours, both in row 1, but 2 and 3 are not: they differ by one yet lie in rows 0 and 1.
// Names that are not cells give false.
bool neighboursInAGridRow (const std::string& a, const std::string& b)
{
    // rfind() with position 0 can match only at the start, which makes it a prefix test. It also
    // keeps other names away from stoi(), which would throw on them.
    if (a.rfind ("cell ", 0) != 0 || b.rfind ("cell ", 0) != 0)
        return false;
    const auto i = std::stoi (a.substr (5));
    const auto j = std::stoi (b.substr (5));
    return std::abs (i - j) == 1 && i / 3 == j / 3;
}

// The parameter is the editor's width divided by the default 1100.
class EditorLayoutAtScale : public EditorFixture, public ::testing::WithParamInterface<float>
{
};

TEST_P (EditorLayoutAtScale, KeepsEveryAreaInsideTheWindowAndApartFromTheOthers)
{
    const auto s = GetParam();
    // The scales used give 825 x 750, 1100 x 1000 and 1540 x 1400.
    const auto W = juce::roundToInt (1100.0f * s);
    const auto H = juce::roundToInt (1000.0f * s);
    editor->setSize (W, H);
    const juce::Rectangle<int> window (0, 0, W, H);

    for (const auto& a : areasOf (*editor))
    {
        EXPECT_FALSE (a.area.isEmpty()) << a.name << " at s = " << s;
        EXPECT_TRUE (window.contains (a.area)) << a.name << " at s = " << s;
    }

    // Picture, status bar and keyboard stack from top to bottom across the whole width.
    const auto background = editor->guitarPicture().getBounds();
    const auto statusBar = editor->statusBar().getBounds();
    const auto keyboard = editor->keyboardHost().getBounds();
    EXPECT_EQ (background.getY(), 0);
    EXPECT_EQ (statusBar.getY(), background.getBottom());
    EXPECT_EQ (keyboard.getY(), statusBar.getBottom());
    // The keyboard has to end exactly at the window's lower edge, so that rounding the parts above
    // it leaves no uncovered strip.
    EXPECT_EQ (keyboard.getBottom(), H);
    for (const auto& row : { background, statusBar, keyboard })
        EXPECT_TRUE (row.getX() == 0 && row.getWidth() == W) << "at s = " << s;

    // Knobs, settings button and settings panel lie on the picture, none covering another.
    const NamedArea onThePicture[] {
        { "bridgeVolumeArea", boundsInEditor (*editor, editor->pickupKnobs().bridgeVolumeKnob()) },
        { "bridgeToneArea", boundsInEditor (*editor, editor->pickupKnobs().bridgeToneKnob()) },
        { "neckVolumeArea", boundsInEditor (*editor, editor->pickupKnobs().neckVolumeKnob()) },
        { "neckToneArea", boundsInEditor (*editor, editor->pickupKnobs().neckToneKnob()) },
        { "settings button", editor->settingsButton().getBounds() },
        { "settingsPanelArea", editor->settingsPanel().frame() },
    };
    for (const auto& a : onThePicture)
    {
        EXPECT_TRUE (background.contains (a.area)) << a.name << " at s = " << s;
        for (const auto& b : onThePicture)
        {
            // The entries are visited by reference, so comparing addresses skips just the entry
            // itself.
            if (&a != &b)
            {
                EXPECT_FALSE (a.area.intersects (b.area)) << a.name << " and " << b.name << " at s = " << s;
            }
        }
    }

    const auto panel = editor->settingsPanel().frame();
    const auto controls = settingsControlsOf (*editor);
    for (const auto& a : controls)
    {
        EXPECT_TRUE (panel.contains (a.area)) << a.name << " at s = " << s;
        for (const auto& b : controls)
        {
            // Neighbouring cells are meant to overlap. Any other pair, including cells above one
            // another, must stay apart.
            if (&a != &b && !neighboursInAGridRow (a.name, b.name))
            {
                EXPECT_FALSE (a.area.intersects (b.area)) << a.name << " and " << b.name << " at s = " << s;
            }
        }
    }

    // The grid reads left to right, then top to bottom.
    for (int i = 1; i < Articulation::count; ++i)
    {
        const auto previous = editor->settingsPanel().articulationCell (i - 1);
        const auto cell = editor->settingsPanel().articulationCell (i);
        // Cells 1 and 2 continue the row of the cell before them, while cell 3 starts a new one
        // and must lie below the bottom of cell 2.
        if (i % 3 != 0)
        {
            EXPECT_TRUE (cell.getY() == previous.getY() && cell.getX() > previous.getX()) << "cell " << i << " at s = " << s;
        }
        else
        {
            EXPECT_GT (cell.getY(), previous.getBottom()) << "cell " << i << " at s = " << s;
        }
    }

    // The settings button keeps to the top-right corner.
    const auto button = editor->settingsButton().getBounds();
    // The margin on the right equals the margin at the top; at the default size both are 18, since
    // 1100 - 1082 = 18.
    EXPECT_EQ (W - button.getRight(), button.getY()) << "at s = " << s;

    EXPECT_EQ (boundsInEditor (*editor, editor->keyboardHost().keyboard()), keyboard);
    // Key width is not rounded to whole pixels: at scale 0.75 it is 16.5.
    EXPECT_FLOAT_EQ (editor->keyboardHost().keyboard().getKeyWidth(), 22.0f * s);
}

// At any size the layout is the default one scaled by width / 1100, each edge
// within the pixel that rounding can move it.
TEST_P (EditorLayoutAtScale, ScalesTheDefaultLayoutByTheWidth)
{
    const auto s = GetParam();
    // Has to be read before setSize(), while the editor still has its default size.
    const auto atDefaultSize = areasOf (*editor);
    editor->setSize (juce::roundToInt (1100.0f * s), juce::roundToInt (1000.0f * s));
    const auto scaled = areasOf (*editor);

    for (size_t i = 0; i < scaled.size(); ++i)
    {
        if (scaled[i].name == "keyboardArea")
            continue; // takes whatever height is left below the status bar
        // The expected edges are left unrounded. The settings button's x of 1030 becomes 772.5 at
        // 0.75, so both 772 and 773 pass.
        const auto expected = atDefaultSize[i].area.toFloat() * s;
        const auto& area = scaled[i].area;
        EXPECT_NEAR (area.getX(), expected.getX(), 1.0f) << scaled[i].name << " at s = " << s;
        EXPECT_NEAR (area.getY(), expected.getY(), 1.0f) << scaled[i].name << " at s = " << s;
        EXPECT_NEAR (area.getWidth(), expected.getWidth(), 1.0f) << scaled[i].name << " at s = " << s;
        EXPECT_NEAR (area.getHeight(), expected.getHeight(), 1.0f) << scaled[i].name << " at s = " << s;
    }
}

// The outer values match the resize limits tested below: 825 is 0.75 and 1540 is 1.4 times the
// default width.
INSTANTIATE_TEST_SUITE_P (MinimumDefaultAndMaximumSize, EditorLayoutAtScale, ::testing::Values (0.75f, 1.0f, 1.4f));

TEST_F (EditorFixture, DefaultSizeLayoutMatchesTheDesign)
{
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 1000);
    // The picture takes 710 px and the status bar 25, so the keyboard starts at 735 and gets the
    // remaining 265.
    EXPECT_EQ (boundsInEditor (*editor, editor->keyboardHost().keyboard()), juce::Rectangle<int> (0, 735, 1100, 265));
    EXPECT_EQ (editor->settingsButton().getBounds(), juce::Rectangle<int> (1030, 18, 52, 52));
    EXPECT_EQ (boundsInEditor (*editor, editor->settingsPanel().autoSustainButton()), juce::Rectangle<int> (565, 600, 465, 44));

    // Columns are 142 apart but cells 152 wide, so neighbours overlap by 10; rows leave a 13 px gap.
    EXPECT_EQ (editor->settingsPanel().articulationCell (0).getRight() - editor->settingsPanel().articulationCell (1).getX(), 10);
    EXPECT_EQ (editor->settingsPanel().articulationCell (3).getY() - editor->settingsPanel().articulationCell (0).getBottom(), 13);
}

TEST_F (EditorFixture, KeyboardKeepsAtLeastOnePixelWhenTheEditorIsTooShort)
{
    // The layout scales by width alone, so at 1100 px wide the keyboard still starts at 735, below
    // the window's end at 600. The height left would be negative and is held at 1. setSize() does
    // not apply the constrainer, which makes this size reachable.
    editor->setSize (1100, 600);
    EXPECT_EQ (boundsInEditor (*editor, editor->keyboardHost().keyboard()).getHeight(), 1);
    EXPECT_EQ (boundsInEditor (*editor, editor->keyboardHost().keyboard()).getY(), 735);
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
    // One request too large, one too small, one within the limits but with the wrong ratio, and
    // one that already fits, as 1320 / 1200 = 1.1.
    for (const auto request : { Request { 2000, 2000 }, Request { 400, 300 }, Request { 1200, 900 }, Request { 1320, 1200 } })
    {
        // Unlike setSize(), this call passes the bounds through the constrainer.
        editor->setBoundsConstrained ({ 0, 0, request.width, request.height });
        const auto w = editor->getWidth();
        const auto h = editor->getHeight();
        EXPECT_GE (w, 825) << request.width << " x " << request.height;
        EXPECT_LE (w, 1540) << request.width << " x " << request.height;
        EXPECT_GE (h, 750) << request.width << " x " << request.height;
        EXPECT_LE (h, 1400) << request.width << " x " << request.height;
        // Sizes are whole pixels, so the ratio cannot be exact: one pixel of width at a height of
        // 750 already shifts it by about 0.0013.
        EXPECT_NEAR ((double)w / (double)h, 1.1, 0.002) << w << " x " << h;
    }
}
} // namespace
} // namespace dunmere
