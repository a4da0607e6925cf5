/*
 * Fills the MIDI mode, tuning and capo boxes, ties each to its parameter and tags it for the
 * MIDI-learn menu. The constructor adds the items before making the attachments, because an
 * attachment selects an item by its index. A change of choice, by the user or by the parameter,
 * reaches the box's callback, which renews the tooltips and then tells the panel's owner. place()
 * must run before painting, as it sets the scale that paint() uses for the headings.
 */
#include "GuitarSetupPanel.h"

#include "InterfaceTexts.h"
#include "MidiLearnMenu.h"
#include "Theme.h"
#include "processor/ParameterIds.h"

namespace dunmere
{
namespace
{
// A ComboBox keeps id 0 for "nothing selected", so item ids start at 1.
constexpr int firstItemId = 1;

// With nothing selected the index is -1, which becomes 0, so a table lookup always lands on an
// entry.
int clampedChoice (const juce::ComboBox& box, int count) { return juce::jlimit (0, count - 1, box.getSelectedItemIndex()); }
} // namespace

GuitarSetupPanel::GuitarSetupPanel (juce::AudioProcessorValueTreeState& parameters)
{
    // Clicks between the boxes fall through to what lies behind; the boxes still get theirs.
    setInterceptsMouseClicks (false, true);

    for (const auto& mode : midiInputModeDescriptions)
        midiMode.addItem (mode.name, midiMode.getNumItems() + firstItemId);
    for (const auto& tuningChoice : tuningDescriptions)
        tuning.addItem (tuningChoice.name, tuning.getNumItems() + firstItemId);
    for (int fret = 0; fret <= highestCapoFret; ++fret)
        capo.addItem (capoChoiceLabel (fret), fret + firstItemId);

    for (auto* box : { &midiMode, &tuning, &capo })
    {
        Theme::styleBox (*box);
        box->onChange = [this]
        {
            // The tooltips are renewed first, so the owner's callback already finds them matching
            // the new choice.
            explainChoices();
            if (onChange)
                onChange();
        };
        addAndMakeVisible (*box);
    }
    explainChoices();

    // The attachments are declared after the boxes in the class, so they are destroyed first and
    // never outlive the box they listen to.
    midiModeAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::midiMode, midiMode);
    MidiLearnMenu::tagParameter (midiMode, ParameterIds::midiMode);
    tuningAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::tuning, tuning);
    MidiLearnMenu::tagParameter (tuning, ParameterIds::tuning);
    capoAttachment = std::make_unique<ComboBoxAttachment> (parameters, ParameterIds::capo, capo);
    MidiLearnMenu::tagParameter (capo, ParameterIds::capo);
}

void GuitarSetupPanel::explainChoices()
{
    midiMode.setTooltip ("MIDI input: " + juce::String (midiInputModeTooltips[(size_t)clampedChoice (midiMode, MidiInputMode::count)]));
    tuning.setTooltip ("Tuning: " + juce::String (tuningTooltips[(size_t)clampedChoice (tuning, Tuning::count)]));
    capo.setTooltip ("Capo: shortens every string as a fret does; frets count from it and nothing plays below it");
}

// The empty lower part of the control panel, under the neck knobs.
void GuitarSetupPanel::place (const DesignScale& window)
{
    // A little wider than the boxes and their headings, which are rounded on their own.
    setBounds (window.rect (50, 585, 365, 60));
    design = window.within (getBounds());

    midiMode.setBounds (design.rect (55, 612, 130, 30));
    tuning.setBounds (design.rect (195, 612, 120, 30));
    capo.setBounds (design.rect (325, 612, 85, 30));
}

void GuitarSetupPanel::paint (juce::Graphics& g)
{
    g.setColour (Theme::whiteAt (199));
    g.setFont (Theme::boldFont (10.5f * design.scale()));
    g.drawText ("MIDI MODE", design.area (55, 588, 130, 20), juce::Justification::centredLeft, false);
    g.drawText ("TUNING", design.area (195, 588, 120, 20), juce::Justification::centredLeft, false);
    g.drawText ("CAPO", design.area (325, 588, 85, 20), juce::Justification::centredLeft, false);
}
} // namespace dunmere
