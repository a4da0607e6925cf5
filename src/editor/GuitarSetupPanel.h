#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "DesignScale.h"

namespace dunmere
{
// How the guitar is set up for playing: the MIDI input mode, the tuning and
// the capo, three boxes under their headings. Each box's tooltip explains
// its current choice.
class GuitarSetupPanel : public juce::Component
{
public:
    explicit GuitarSetupPanel (juce::AudioProcessorValueTreeState& parameters);

    void place (const DesignScale& window);

    juce::ComboBox& midiModeBox() { return midiMode; }
    juce::ComboBox& tuningBox() { return tuning; }
    juce::ComboBox& capoBox() { return capo; }

    // Called after any of the three boxes changed.
    std::function<void()> onChange;

    void paint (juce::Graphics& g) override;

private:
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void explainChoices();

    DesignScale design;

    juce::ComboBox midiMode;
    juce::ComboBox tuning;
    juce::ComboBox capo;

    std::unique_ptr<ComboBoxAttachment> midiModeAttachment;
    std::unique_ptr<ComboBoxAttachment> tuningAttachment;
    std::unique_ptr<ComboBoxAttachment> capoAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarSetupPanel)
};
} // namespace dunmere
