/*
 * Builds the strum controls, ties them to the plugin's parameters, and lays them out in the
 * window's design units. Parameter values flow through the attachments in both directions. The
 * strum on/off state and the playing step arrive separately through showStrumState, which decides
 * whether the pattern row shows, and paint draws the row's backing only while it does. The
 * constructor fills each box before attaching it, and place must run before anything has a size.
 */
#include "StrumPanel.h"

#include "MidiLearnMenu.h"
#include "Theme.h"
#include "engine/Vocabulary.h"
#include "engine/playing/StrumPatternPlayer.h"
#include "processor/ParameterIds.h"

namespace dunmere
{
namespace
{
constexpr int strumTimeTextBoxWidth = 44;
constexpr int strumTimeTextBoxHeight = 20;
constexpr int firstItemId = 1;
constexpr float patternRowCornerRadius = 4.0f; // design units

// Appends the names in order with ids counting from 1, because a combo box keeps id 0 for "nothing
// selected". An empty box gives its first name 0 + 1 = 1 and its third 2 + 1 = 3.
template <typename Names>
void addItems (juce::ComboBox& box, const Names& names)
{
    for (const auto& name : names)
        box.addItem (name, box.getNumItems() + firstItemId);
}

} // namespace

StrumPanel::StrumPanel (juce::AudioProcessorValueTreeState& parameters)
{
    // The panel lets clicks in the gaps between its controls fall through to what lies behind,
    // while the controls still receive theirs.
    setInterceptsMouseClicks (false, true);

    strum.setColour (juce::ToggleButton::textColourId, Theme::text);
    strum.setColour (juce::ToggleButton::tickColourId, Theme::controlMark);
    strum.setColour (juce::ToggleButton::tickDisabledColourId, Theme::controlOutline);
    strum.setTooltip ("Strum mode: hold a chord, strum it with the keys below C0 (E-1 down, F-1 up, A-1 and B-1 muted, D#-1 damp), "
                      "or with Strum Keys set to High the same five from D#6 up; or choose a pattern below");
    addAndMakeVisible (strum);

    // The items must be in the box before its attachment is made: the attachment turns the
    // parameter's value into an item index using the number of items, and selects it at once.
    addItems (voicing, chordVoicingModeNames);
    Theme::styleBox (voicing);
    voicing.setTooltip ("Voicing: As held plays the held notes, one string each; Guitar chord names the chord and plays a guitarist's shape of it");
    addAndMakeVisible (voicing);

    strumTime.setSliderStyle (juce::Slider::LinearHorizontal);
    strumTime.setTextBoxStyle (juce::Slider::TextBoxRight, false, strumTimeTextBoxWidth, strumTimeTextBoxHeight);
    strumTime.setTextValueSuffix (" ms");
    Theme::styleSlider (strumTime);
    strumTime.setTooltip ("Strum time: how long a gentle stroke takes across the strings; harder strokes are quicker");
    addAndMakeVisible (strumTime);

    strumAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::strum, strum);
    MidiLearnMenu::tagParameter (strum, ParameterIds::strum);
    voicingAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::voicing, voicing);
    MidiLearnMenu::tagParameter (voicing, ParameterIds::voicing);
    strumTimeAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::strumTime, strumTime);
    MidiLearnMenu::tagParameter (strumTime, ParameterIds::strumTime);

    // The parameter's own choices: "Off", then the patterns in their order.
    addItems (pattern, parameters.getParameter (ParameterIds::strumPattern)->getAllValueStrings());
    Theme::styleBox (pattern);
    pattern.setTooltip ("Pattern: a rhythm the held chord plays in time with the song; Off: the strum keys play each stroke");
    addItems (speed, patternSpeedNames);
    Theme::styleBox (speed);
    speed.setTooltip ("Pattern speed: the steps at half, the written or twice the written rate");
    addItems (chordChange, chordChangeNames);
    Theme::styleBox (chordChange);
    chordChange.setTooltip ("Chord change: a newly held chord takes over at the pattern's next step or its next beat");
    swing.setSliderStyle (juce::Slider::LinearHorizontal);
    swing.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    swing.setTextValueSuffix (" %");
    // With no text box, the value shows only in this popup, while dragging or hovering. The null
    // parent gives it a window of its own, so the small row doesn't clip it.
    swing.setPopupDisplayEnabled (true, true, nullptr);
    Theme::styleSlider (swing);
    swing.setTooltip ("Swing: where the off-beats fall within their pair, 50 % straight to 75 %");
    // These become children of patternControls, not of the panel, so that one setVisible call
    // shows or hides the whole row.
    for (juce::Component* control : std::initializer_list<juce::Component*> { &pattern, &speed, &chordChange, &swing, &steps })
        patternControls.addAndMakeVisible (control);
    patternControls.setInterceptsMouseClicks (false, true);
    // Added without being made visible: the row stays hidden until showStrumState first reports
    // strum mode on.
    addChildComponent (patternControls);

    patternAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::strumPattern, pattern);
    MidiLearnMenu::tagParameter (pattern, ParameterIds::strumPattern);
    speedAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::strumPatternSpeed, speed);
    MidiLearnMenu::tagParameter (speed, ParameterIds::strumPatternSpeed);
    chordChangeAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::strumChordChange, chordChange);
    MidiLearnMenu::tagParameter (chordChange, ParameterIds::strumChordChange);
    swingAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::strumSwing, swing);
    MidiLearnMenu::tagParameter (swing, ParameterIds::strumSwing);
    // Item 0 is "Off", so taking 1 away makes it -1 and the first pattern 0. The attachment has
    // already selected its item before onChange is set, so the first pattern has to be shown by
    // hand.
    steps.showPattern (pattern.getSelectedItemIndex() - 1);
    pattern.onChange = [this] { steps.showPattern (pattern.getSelectedItemIndex() - 1); };
}

void StrumPanel::showStrumState (bool strumOn, int patternStep)
{
    // Called repeatedly by a timer, so visibility is touched and a repaint asked for only when the
    // mode has changed. The step is passed on every time.
    if (strumOn != patternControls.isVisible())
    {
        patternControls.setVisible (strumOn);
        repaint();
    }
    steps.lightStep (patternStep);
}

void StrumPanel::paint (juce::Graphics& g)
{
    if (!patternControls.isVisible())
        return;
    g.setColour (Theme::controlPanelFill);
    // The row's bounds are already in the panel's own coordinates. The radius is in design units
    // and grows with the window through the scale that place stored.
    g.fillRoundedRectangle (patternControls.getBounds().toFloat(), patternRowCornerRadius * rowScale);
}

void StrumPanel::place (const DesignScale& window)
{
    // A little wider than the controls, which are rounded on their own; the
    // pattern row under them reaches to the settings panel's edge.
    setBounds (window.rect (50, 647, 482, 63));
    // Child bounds are relative to the panel, yet the numbers below remain design coordinates of
    // the whole window: the strum button's 55 lies 5 units inside the panel's left edge at 50.
    const auto design = window.within (getBounds());
    rowScale = window.scale();

    strum.setBounds (design.rect (55, 650, 90, 28));
    voicing.setBounds (design.rect (150, 650, 130, 28));
    strumTime.setBounds (design.rect (285, 650, 125, 28));

    patternControls.setBounds (design.rect (50, 682, 482, 27));
    // The row's bounds are relative to the panel, so the panel's position is added to bring them
    // into the same space as the getBounds() used above. The five controls then sit 4 units apart,
    // from 54 to 528 in a row spanning 50 to 532.
    const auto row = window.within (patternControls.getBounds() + getPosition());
    pattern.setBounds (row.rect (54, 684, 128, 23));
    speed.setBounds (row.rect (186, 684, 82, 23));
    chordChange.setBounds (row.rect (272, 684, 62, 23));
    swing.setBounds (row.rect (338, 684, 50, 23));
    steps.setBounds (row.rect (392, 684, 136, 23));
}
} // namespace dunmere
