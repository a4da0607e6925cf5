#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "DesignScale.h"
#include "InvisibleRotaryLookAndFeel.h"
#include "LearnableControl.h"

namespace dunmere
{
class Theme;

// The four picture knobs, volume and tone of the bridge and the neck
// pickup, under their pickup's name. Each knob is an invisible rotary
// slider over the picture this panel draws.
class PickupKnobsPanel : public juce::Component
{
public:
    PickupKnobsPanel (juce::AudioProcessorValueTreeState& parameters, const Theme& theme);
    ~PickupKnobsPanel() override;

    void place (const DesignScale& window);

    juce::Slider& bridgeVolumeKnob() { return bridgeVolume; }
    juce::Slider& bridgeToneKnob() { return bridgeTone; }
    juce::Slider& neckVolumeKnob() { return neckVolume; }
    juce::Slider& neckToneKnob() { return neckTone; }
    // Bridge volume, bridge tone, neck volume, neck tone.
    std::array<juce::Slider*, 4> knobs() { return { &bridgeVolume, &bridgeTone, &neckVolume, &neckTone }; }

    void paint (juce::Graphics& g) override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void configureKnob (juce::Slider& knob, const char* tooltip);

    const Theme& theme;
    DesignScale design;

    LearnableControl<juce::Slider> bridgeVolume;
    LearnableControl<juce::Slider> bridgeTone;
    LearnableControl<juce::Slider> neckVolume;
    LearnableControl<juce::Slider> neckTone;
    InvisibleRotaryLookAndFeel invisibleRotary;

    std::unique_ptr<SliderAttachment> bridgeVolumeAttachment;
    std::unique_ptr<SliderAttachment> bridgeToneAttachment;
    std::unique_ptr<SliderAttachment> neckVolumeAttachment;
    std::unique_ptr<SliderAttachment> neckToneAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PickupKnobsPanel)
};
} // namespace dunmere
