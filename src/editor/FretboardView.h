#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "DesignScale.h"
#include "engine/Vocabulary.h"
#include "engine/playing/Chord.h"
#include "processor/PublishedFingering.h"

namespace dunmere
{
class DunmereAudioProcessor;

// The whole neck seen from the player, nut on the left and the high E on
// top, shown on demand over the top of the guitar picture: a numbered dot
// where each sounding string is stopped ("O" when open, amber when
// slackened), moving with a glide and fading with the string, an "X" on the
// strings a strum stroke left out, the capo, and above the neck the name of
// the chord the sounding strings (or the strum shape) make. It reads only
// what the processor publishes, and names the chord here on the message thread.
class FretboardView : public juce::Component
{
public:
    explicit FretboardView (const DunmereAudioProcessor& shown);

    void place (const DesignScale& windowScale);

    // Takes what the processor published last while the view is shown; a change worth seeing repaints.
    void poll();

    // The panel's frame in the window's pixels.
    juce::Rectangle<int> frame() const { return frameInWindow; }

    // The centre of a string's marker at a position in frets from the nut, in the window's pixels.
    juce::Point<float> markerCentre (int string, float fretsFromNut) const;

    // The chord name shown above the neck; empty while no chord sounds.
    juce::String chordName() const { return juce::String (shownChord.name().data()); }

    void paint (juce::Graphics& g) override;

private:
    float fretWireX (int fret) const; // design units, 0 = the nut
    float markerX (float fretsFromNut) const;
    float stringY (int string) const;
    void paintBoard (juce::Graphics& g) const;
    void paintMarkers (juce::Graphics& g) const;
    Chord recogniseChord() const;

    const DunmereAudioProcessor& processor;

    // The panel paints in the window's pixels, like the settings panel.
    DesignScale window;
    juce::Rectangle<int> frameInWindow;

    // What was painted last.
    std::array<PublishedFingering::StringFinger, stringCount> shownFingering {};
    int shownCapo = 0;
    Tuning::Index shownTuning = Tuning::standard;
    bool shownStrumOn = false;
    int shownStrumChord = Chord::packedNoChord;
    Chord shownChord;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FretboardView)
};
} // namespace dunmere
