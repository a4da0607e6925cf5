/*
 * Gives the framework's tooltips and keyboard their colours, decodes the knob pictures, and draws
 * a knob as a still base with a turned cap on top. The constructor loads the pictures that
 * drawKnob's callers pick a cap from. The two style functions are static and colour single
 * controls directly, so they need no Theme object.
 */
#include "Theme.h"

#include <BinaryData.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace dunmere
{
Theme::Theme()
{
    knobs.base = decodePicture (BinaryData::knob_static_base_png, BinaryData::knob_static_base_pngSize);
    knobs.toneCap = decodePicture (BinaryData::tone_knob_spin_png, BinaryData::tone_knob_spin_pngSize);
    knobs.volumeCap = decodePicture (BinaryData::volume_knob_spin_png, BinaryData::volume_knob_spin_pngSize);

    setColour (juce::TooltipWindow::backgroundColourId, tooltipFill);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, tooltipOutline);

    setColour (juce::MidiKeyboardComponent::whiteNoteColourId, whiteKey);
    setColour (juce::MidiKeyboardComponent::blackNoteColourId, blackKey);
    setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, keySeparator);
    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, keyDownOverlay);
    setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, keyHoverOverlay);
    setColour (juce::MidiKeyboardComponent::textLabelColourId, keyText);
}

void Theme::drawKnob (juce::Graphics& g, const juce::Image& cap, float proportion, juce::Rectangle<float> area) const
{
    // A proportion outside 0 to 1 stops at the end of the sweep. Halfway, 0.5 * 4.712 + 3.927 =
    // 6.283, one full turn, so the cap stands exactly as its picture was drawn.
    const auto angle = juce::jlimit (0.0f, 1.0f, proportion) * knobSweepAngle + knobStartAngle;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (knobs.base.isValid())
        g.drawImageWithin (knobs.base,
                           juce::roundToInt (area.getX()),
                           juce::roundToInt (area.getY()),
                           juce::roundToInt (area.getWidth()),
                           juce::roundToInt (area.getHeight()),
                           juce::RectanglePlacement::centred);

    // A picture that failed to decode is skipped. The check also keeps the divisions below from
    // meeting a width or height of 0.
    if (cap.isValid())
        g.drawImageTransformed (
            cap,
            spinAndFit (cap, angle, area.getWidth() / (float)cap.getWidth(), area.getHeight() / (float)cap.getHeight(), area.getCentreX(), area.getCentreY()));
}

// The order matters: the picture's middle moves to the origin first, because rotation and scaling
// both work about the origin, and only then to its final place. scaleX and scaleY are factors, not
// sizes: a cap 200 wide in an area 50 wide takes 0.25.
juce::AffineTransform Theme::spinAndFit (const juce::Image& picture, float angle, float scaleX, float scaleY, float centreX, float centreY)
{
    const auto width = (float)picture.getWidth();
    const auto height = (float)picture.getHeight();
    return juce::AffineTransform::translation (-width * 0.5f, -height * 0.5f).rotated (angle).scaled (scaleX, scaleY).translated (centreX, centreY);
}

// Colours set on the component itself win over those of its look and feel.
void Theme::styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, controlFill);
    box.setColour (juce::ComboBox::textColourId, text);
    box.setColour (juce::ComboBox::outlineColourId, controlOutline);
    box.setColour (juce::ComboBox::arrowColourId, controlMark);
}

void Theme::styleSlider (juce::Slider& slider)
{
    slider.setColour (juce::Slider::thumbColourId, controlMark);
    slider.setColour (juce::Slider::trackColourId, controlOutline);
    slider.setColour (juce::Slider::textBoxTextColourId, text);
    // Transparent, so the value beside the slider has no frame.
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}
} // namespace dunmere
