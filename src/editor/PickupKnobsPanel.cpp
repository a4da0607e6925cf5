/*
 * Holds the volume and tone knobs of both pickups and paints their pictures itself. The sliders
 * handle the mouse and their attachments carry values to and from the parameters, while paint()
 * turns each value into a proportion and has the theme draw the matching cap. Every value change
 * therefore has to repaint the panel under the knob. place() must run before painting, since it
 * sets the scale for the headings and the bounds the pictures are drawn in.
 */
#include "PickupKnobsPanel.h"

#include "MidiLearnMenu.h"
#include "Theme.h"
#include "processor/ParameterIds.h"

namespace dunmere
{
namespace
{
// A full sweep takes 230 pixels of dragging, so a 23 pixel drag moves the knob by a tenth of its
// travel.
constexpr int knobDragPixelsForFullRange = 230;

// Goes through the slider's own mapping, so the result is 0 to 1 along the knob's travel whatever
// range or skew the parameter has.
float proportionOf (juce::Slider& knob) { return (float)knob.valueToProportionOfLength (knob.getValue()); }
} // namespace

// A parameter the tree does not hold binds nothing; the knob then works on its own.
PickupKnobsPanel::PickupKnobsPanel (juce::AudioProcessorValueTreeState& parameters, const Theme& editorTheme) :
    theme (editorTheme)
{
    // The panel covers more than its knobs; clicks beside them pass through to what lies behind.
    setInterceptsMouseClicks (false, true);

    configureKnob (bridgeVolume, "Bridge volume");
    configureKnob (bridgeTone, "Bridge tone");
    configureKnob (neckVolume, "Neck volume");
    configureKnob (neckTone, "Neck tone");

    // The attachment gives the slider its parameter's range and current value, which is why
    // configureKnob() sets neither.
    bridgeVolumeAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::bridgeVolume, bridgeVolume);
    MidiLearnMenu::tagParameter (bridgeVolume, ParameterIds::bridgeVolume);
    bridgeToneAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::bridgeTone, bridgeTone);
    MidiLearnMenu::tagParameter (bridgeTone, ParameterIds::bridgeTone);
    neckVolumeAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::neckVolume, neckVolume);
    MidiLearnMenu::tagParameter (neckVolume, ParameterIds::neckVolume);
    neckToneAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::neckTone, neckTone);
    MidiLearnMenu::tagParameter (neckTone, ParameterIds::neckTone);
}

PickupKnobsPanel::~PickupKnobsPanel()
{
    // JUCE expects no component to still refer to a LookAndFeel when that is destroyed, so the
    // knobs let go of the shared one here, while all of them still exist.
    for (auto* knob : knobs())
        knob->setLookAndFeel (nullptr);
}

void PickupKnobsPanel::configureKnob (juce::Slider& knob, const char* tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRotaryParameters (Theme::knobStartAngle, Theme::knobEndAngle, true);
    knob.setLookAndFeel (&invisibleRotary);
    knob.setMouseDragSensitivity (knobDragPixelsForFullRange);
    knob.setTooltip (tooltip);
    // The picture belongs to the panel, so the panel repaints the knob's area; the bounds are
    // already in its coordinates.
    knob.onValueChange = [this, &knob] { repaint (knob.getBounds()); };
    addAndMakeVisible (knob);
}

void PickupKnobsPanel::place (const DesignScale& window)
{
    // Room for a turned cap's corners (the picture is square): the panel's
    // edge would cut into its resampling and shift it.
    setBounds (window.rect (20, 160, 375, 440));
    // Derived from the bounds just set, so setBounds() has to come first; the knobs are then laid
    // out from it.
    design = window.within (getBounds());

    bridgeVolume.setBounds (design.rect (55, 205, 135, 135));
    bridgeTone.setBounds (design.rect (225, 205, 135, 135));
    neckVolume.setBounds (design.rect (55, 430, 135, 135));
    neckTone.setBounds (design.rect (225, 430, 135, 135));
}

void PickupKnobsPanel::paint (juce::Graphics& g)
{
    g.setColour (Theme::whiteAt (199));
    g.setFont (Theme::boldFont (13.0f * design.scale()));
    g.drawText ("BRIDGE", design.area (55, 170, 305, 24), juce::Justification::centred, false);
    g.drawText ("NECK", design.area (55, 395, 305, 24), juce::Justification::centred, false);

    // The pictures are resampled through transforms: drawn from the window's
    // origin, their pixels do not depend on where this panel sits.
    g.setOrigin (-getPosition());
    // Knob bounds are relative to the panel; adding its position makes up for the origin moved
    // above, so each picture lands on its slider. The headings use panel coordinates and must be
    // drawn before that move.
    const auto inWindow = [this] (const juce::Slider& knob) { return (knob.getBounds() + getPosition()).toFloat(); };
    const auto& pictures = theme.knobPictures();
    theme.drawKnob (g, pictures.volumeCap, proportionOf (bridgeVolume), inWindow (bridgeVolume));
    theme.drawKnob (g, pictures.toneCap, proportionOf (bridgeTone), inWindow (bridgeTone));
    theme.drawKnob (g, pictures.volumeCap, proportionOf (neckVolume), inWindow (neckVolume));
    theme.drawKnob (g, pictures.toneCap, proportionOf (neckTone), inWindow (neckTone));
}
} // namespace dunmere
