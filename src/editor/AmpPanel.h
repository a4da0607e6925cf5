#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "DesignScale.h"

namespace dunmere
{
// The amp page over the guitar picture: the rig's master switch, then a strip
// per stage in signal order (drive pedal, amp, cabinet, delay, reverb), each
// with its switch and its knobs showing their values, and the voicing,
// cabinet and delay-note choices. Every control is bound to its parameter.
class AmpPanel : public juce::Component
{
public:
    explicit AmpPanel (juce::AudioProcessorValueTreeState& parameters);

    void place (const DesignScale& windowScale);

    // The panel's frame in the window's pixels.
    juce::Rectangle<int> frame() const { return frameInWindow; }
    // The control bound to a parameter of the rig, or nullptr.
    juce::Component* control (const char* parameterId) const;

    // The cabinet strip's file button, and the line beside it: the user's
    // file, or why it is not what plays.
    juce::Button& impulseResponseButton() { return loadImpulseResponse; }
    void showImpulseResponse (const juce::String& text);
    const juce::String& impulseResponseText() const { return impulseResponseLine; }

    void paint (juce::Graphics& g) override;

private:
    struct Strip;
    struct Control
    {
        const char* parameterId;
        juce::String name;
        std::unique_ptr<juce::Component> component;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> boxAttachment;
        juce::Rectangle<int> labelArea; // in the window's pixels
    };

    static const std::vector<Strip>& strips();

    DesignScale window;
    juce::Rectangle<int> frameInWindow;
    std::vector<Control> controls;                 // in strip order, each strip's switch first
    std::vector<juce::Rectangle<int>> stripTitles; // in the window's pixels
    juce::TextButton loadImpulseResponse { "LOAD IR FILE..." };
    juce::String impulseResponseLine;
    juce::Rectangle<int> impulseResponseArea; // in the window's pixels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpPanel)
};
} // namespace dunmere
