#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "engine/Vocabulary.h"
#include "processor/PublishedFingering.h"

namespace dunmere
{
class DunmereAudioProcessor;

// The picture of the guitar, with the chosen pickup glowing, and on its neck
// where each sounding string is stopped and where the capo sits.
class GuitarPicture : public juce::Component
{
public:
    explicit GuitarPicture (const DunmereAudioProcessor& shown);

    // The picture shown for a pickup choice; a null picture leaves the window's fill.
    const juce::Image& background (Pickup::Index pickup) const { return backgrounds[(size_t)pickup]; }
    void setBackground (Pickup::Index pickup, juce::Image picture);

    // Takes the fingering the processor published last; a change worth seeing repaints.
    void pollFingering();

    void paint (juce::Graphics& g) override;

private:
    juce::AffineTransform pictureToComponent() const;
    float visibleFretPosition (int string, float componentY) const;
    void paintFingering (juce::Graphics& g) const;

    const DunmereAudioProcessor& processor;
    std::array<juce::Image, Pickup::count> backgrounds;

    // The fingering as last painted, and the capo it was painted with.
    std::array<PublishedFingering::StringFinger, stringCount> shownFingering {};
    int shownCapo = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuitarPicture)
};
} // namespace dunmere
