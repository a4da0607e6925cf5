/*
 * Lays out and paints a panel of settings whose controls are bound to the parameter tree, beside a
 * grid that is plain painting. place must run first, since it computes the frame and cells that
 * both paint and mouseDown use. The panel keeps no selection of its own: a click goes out through
 * onArticulationChosen, and the highlight is read from the live parameters at the next paint.
 */
#include "SettingsPanel.h"

#include "InterfaceTexts.h"
#include "MidiLearnMenu.h"
#include "Theme.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/LiveParameters.h"
#include "processor/ParameterIds.h"

namespace dunmere
{
namespace
{
constexpr int outputTrimTextBoxWidth = 70;
constexpr int outputTrimTextBoxHeight = 24;

// The articulation grid: cells in rows of three, left to right.
constexpr int gridColumns = 3;
// Grid positions are in design units, which place turns into window pixels.
constexpr float firstCellX = 560.0f;
constexpr float cellColumnStep = 142.0f; // less than a cell's width: neighbours overlap
constexpr float firstCellY = 245.0f;
constexpr float cellRowStep = 60.0f;

// Room around the frame for the outer half of its outline, in pixels.
constexpr int outlineMargin = 2;

// "C0-G#0"
juce::String articulationKeyRange()
{
    // Built from the keyswitch constants, so the hint follows them if they move.
    return juce::String (keyName (firstArticulationKeyswitchNote)) + "-" + juce::String (keyName (lastArticulationKeyswitchNote));
}

// "F#-1 SHORT / G-1 LONG"
juce::String pickScrapeKeys()
{
    juce::StringArray keys;
    for (const auto kind : { PickScrapeKind::shortScrape, PickScrapeKind::longScrape })
        keys.add (juce::String (keyName (describe (kind).keyswitchNote)) + " " + textsOf (kind).settingsLabel);
    return keys.joinIntoString (" / ");
}
} // namespace

// Sets up each control before attaching it, because an attachment pushes the parameter's present
// value into its control as it is created. The reference to the live parameters is kept, so they
// must outlive the panel.
SettingsPanel::SettingsPanel (juce::AudioProcessorValueTreeState& parameters, const LiveParameters& shownChoices) :
    choices (shownChoices)
{
    outputTrim.setSliderStyle (juce::Slider::LinearHorizontal);
    outputTrim.setTextBoxStyle (juce::Slider::TextBoxRight, false, outputTrimTextBoxWidth, outputTrimTextBoxHeight);
    outputTrim.setTextValueSuffix (" dB");
    outputTrim.setTooltip ("Utility output trim after the clean DI model");
    addAndMakeVisible (outputTrim);

    addAndMakeVisible (autoSustain);

    constexpr int firstItemId = 1;
    // The choices must be in the box before its attachment exists, which selects an entry by its
    // position in the list. Ids start at 1 because a ComboBox uses 0 for no selection.
    pitchBendRange.addItemList (DunmereAudioProcessor::pitchBendRangeChoices(), firstItemId);
    pitchBendRange.setTooltip ("MIDI pitch wheel range");
    Theme::styleBox (pitchBendRange);
    addAndMakeVisible (pitchBendRange);

    // A parameter the tree does not hold binds nothing; the control then works on its own.
    outputTrimAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::output, outputTrim);
    // Tagged with the same id the attachment uses, so that learning and binding refer to one
    // parameter.
    MidiLearnMenu::tagParameter (outputTrim, ParameterIds::output);
    autoSustainAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::autoSustain, autoSustain);
    MidiLearnMenu::tagParameter (autoSustain, ParameterIds::autoSustain);
    pitchBendRangeAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::pitchBendRange, pitchBendRange);
    MidiLearnMenu::tagParameter (pitchBendRange, ParameterIds::pitchBendRange);
}

// Recomputes everything from the window's scale, so it has to be called again whenever that
// changes. The frame and cells stay in window coordinates, while the child controls need bounds
// relative to the panel.
void SettingsPanel::place (const DesignScale& windowScale)
{
    window = windowScale;
    frameInWindow = window.rect (535, 125, 525, 570);
    // JUCE clips painting to the component's bounds, so without the margin the outer half of the
    // outline would be cut off.
    setBounds (frameInWindow.expanded (outlineMargin));

    for (size_t i = 0; i < cells.size(); ++i)
    {
        // Index 4 falls in column 1, row 1, and so starts at design position 702, 305.
        const auto column = (float)(i % gridColumns);
        const auto row = (float)(i / gridColumns);
        cells[i] = window.rect (firstCellX + column * cellColumnStep, firstCellY + row * cellRowStep, 152, 47);
    }

    // Child bounds count from the panel's corner, so this scale is shifted by the panel's
    // position; the numbers below remain window design units.
    const auto design = window.within (getBounds());
    outputTrim.setBounds (design.rect (565, 500, 465, 34));
    autoSustain.setBounds (design.rect (565, 600, 465, 44));
    pitchBendRange.setBounds (design.rect (825, 552, 205, 30));
}

// Text laid out and outlines rounded at the window's coordinates come out
// pixel for pixel the same wherever the panel sits, so it paints from there.
void SettingsPanel::paint (juce::Graphics& g)
{
    // Moves the origin to the window's corner, so frameInWindow and the cells can be drawn without
    // conversion.
    g.setOrigin (-getPosition());
    const auto s = window.scale();
    const auto left = juce::Justification::centredLeft;
    const auto frameArea = frameInWindow.toFloat();

    g.setColour (Theme::settingsPanelFill);
    g.fillRoundedRectangle (frameArea, 16.0f * s);
    g.setColour (Theme::whiteAt (33));
    g.drawRoundedRectangle (frameArea, 16.0f * s, s);

    g.setColour (Theme::whiteAt (242));
    g.setFont (Theme::boldFont (24.0f * s));
    g.drawText ("SETTINGS", window.area (565, 145, 440, 35), left, false);

    g.setColour (Theme::whiteAt (166));
    g.setFont (Theme::plainFont (11.5f * s));
    g.drawText ("Articulations / " + articulationKeyRange() + " keyswitches", window.area (565, 195, 440, 26), left, false);

    g.setColour (Theme::pickScrapeHint);
    g.setFont (Theme::boldFont (10.5f * s));
    g.drawText ("PICK SCRAPE: " + pickScrapeKeys(), window.area (565, 218, 440, 22), left, false);

    // Adjacent cells overlap; later (higher) indices are painted over earlier ones.
    const auto selected = choices.articulation();
    for (int i = 0; i < Articulation::count; ++i)
    {
        // Read once before the loop, the choice stays the same for the whole grid even if the
        // parameter changes meanwhile.
        const auto isSelected = i == selected;
        const auto& cell = cells[(size_t)i];

        g.setColour (isSelected ? Theme::selectedCellFill : Theme::controlFill);
        g.fillRoundedRectangle (cell.toFloat(), 7.0f * s);
        g.setColour (Theme::whiteAt (isSelected ? 255 : 199));
        g.setFont (Theme::boldFont (9.5f * s));
        g.drawFittedText (textsOf ((Articulation::Index)i).gridLabel, cell, juce::Justification::centred, 1);
    }

    g.setColour (Theme::whiteAt (173));
    g.setFont (Theme::boldFont (11.5f * s));
    g.drawText ("OUTPUT TRIM", window.area (565, 466, 180, 24), left, false);
    g.drawText ("PITCH BEND RANGE", window.area (565, 548, 225, 24), left, false);

    g.setColour (Theme::whiteAt (117));
    g.setFont (Theme::plainFont (10.5f * s));
    g.drawFittedText ("24.75 in / 22 frets / .010-.046 / dual humbuckers / clean DI", window.rect (565, 660, 465, 28), left, 2);
}

// Cells are half-open and adjacent columns overlap; the lower index takes a click in the overlap.
void SettingsPanel::mouseDown (const juce::MouseEvent& event)
{
    // The event counts from the panel's corner and the cells from the window's, so the panel's
    // position is added back.
    const auto position = event.getPosition() + getPosition();

    for (int i = 0; i < Articulation::count; ++i)
    {
        // In the first row at design x 705, cell 0 (560 to 712) and cell 1 (702 to 854) both
        // contain the point, and the loop returns with 0.
        if (cells[(size_t)i].contains (position))
        {
            chooseArticulation (i);
            return;
        }
    }
}

// Without a listener the click does nothing; calling an empty std::function would throw.
void SettingsPanel::chooseArticulation (int index)
{
    if (onArticulationChosen)
        onArticulationChosen (index);
}
} // namespace dunmere
