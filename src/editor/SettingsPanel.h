#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

#include "AutoSustainButton.h"
#include "DesignScale.h"
#include "LearnableControl.h"
#include "engine/Vocabulary.h"

namespace dunmere
{
class LiveParameters;

// The settings panel over the right-hand part of the guitar picture: the
// articulation grid with its keyswitch hints, the output trim, the
// pitch-bend range and the auto-sustain switch. A click on a grid cell
// hands its articulation to whoever chooses it (the editor asks the
// processor, which writes the "articulation" parameter as one gesture and
// lets the click win over a keyswitch choice still waiting to be written).
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel (juce::AudioProcessorValueTreeState& parameters, const LiveParameters& shownChoices);

    void place (const DesignScale& windowScale);

    // The panel's frame and the grid's cells, in the window's pixels; a cell's index is its articulation.
    juce::Rectangle<int> frame() const { return frameInWindow; }
    juce::Rectangle<int> articulationCell (int index) const { return cells[(size_t)index]; }

    juce::Slider& outputTrimSlider() { return outputTrim; }
    AutoSustainButton& autoSustainButton() { return autoSustain; }
    juce::ComboBox& pitchBendRangeBox() { return pitchBendRange; }

    // Called with the articulation of a clicked grid cell.
    std::function<void (int articulation)> onArticulationChosen;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void chooseArticulation (int index);

    const LiveParameters& choices;

    // The panel paints in the window's pixels (see paint).
    DesignScale window;
    juce::Rectangle<int> frameInWindow;
    std::array<juce::Rectangle<int>, Articulation::count> cells;

    LearnableControl<juce::Slider> outputTrim;
    AutoSustainButton autoSustain;
    juce::ComboBox pitchBendRange;

    std::unique_ptr<SliderAttachment> outputTrimAttachment;
    std::unique_ptr<ButtonAttachment> autoSustainAttachment;
    std::unique_ptr<ComboBoxAttachment> pitchBendRangeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace dunmere
