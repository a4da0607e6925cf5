#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "DesignScale.h"

namespace dunmere
{
class LiveParameters;

// The bar between the picture and the keyboard: the pickup and articulation
// being played, in strum mode the chord held, and at its right end a clip
// light while the output has lately gone over 0 dBFS (nothing while not).
class StatusBar : public juce::Component
{
public:
    explicit StatusBar (const LiveParameters& shownChoices);

    void place (const DesignScale& window, juce::Rectangle<int> bounds);

    // Strum mode and the chord it holds (packed, as the processor publishes it).
    void showStrum (bool on, int packedChord);

    juce::String text() const;

    void showClip (bool lit);
    bool clipShown() const { return clipLit; }

    void paint (juce::Graphics& g) override;

private:
    const LiveParameters& choices;
    float fontScale = 1.0f;
    bool strumOn = false;
    int chord = 0;
    bool clipLit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
} // namespace dunmere
