#include "StrumPanel.h"

#include "Theme.h"
#include "engine/Vocabulary.h"
#include "processor/ParameterIds.h"

namespace dunmere
{
namespace
{
constexpr int strumTimeTextBoxWidth = 44;
constexpr int strumTimeTextBoxHeight = 20;
} // namespace

StrumPanel::StrumPanel (juce::AudioProcessorValueTreeState& parameters)
{
    setInterceptsMouseClicks (false, true);

    strum.setColour (juce::ToggleButton::textColourId, Theme::text);
    strum.setColour (juce::ToggleButton::tickColourId, Theme::controlMark);
    strum.setColour (juce::ToggleButton::tickDisabledColourId, Theme::controlOutline);
    strum.setTooltip ("Strum mode: hold a chord, strum it with the keys below C0 (E-1 down, F-1 up, A-1 and B-1 muted, D#-1 damp)");
    addAndMakeVisible (strum);

    constexpr int firstItemId = 1;
    for (const auto* name : chordVoicingModeNames)
        voicing.addItem (name, voicing.getNumItems() + firstItemId);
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
    voicingAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::voicing, voicing);
    strumTimeAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::strumTime, strumTime);
}

void StrumPanel::place (const DesignScale& window)
{
    // A little wider than the controls, which are rounded on their own.
    setBounds (window.rect (50, 647, 365, 34));
    const auto design = window.within (getBounds());

    strum.setBounds (design.rect (55, 650, 90, 28));
    voicing.setBounds (design.rect (150, 650, 130, 28));
    strumTime.setBounds (design.rect (285, 650, 125, 28));
}
} // namespace dunmere
