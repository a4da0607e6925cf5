#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "DesignScale.h"
#include "engine/Vocabulary.h"
#include "keyboard/ToberinKeyboard.h"

namespace dunmere
{
// The on-screen keyboard across the bottom of the window, from the lowest
// keyswitch up, its keys widening with the window. In the free room right of
// its last key: the Hold switch, and the octave the computer keys play in,
// whose tooltip names those keys.
class KeyboardHost : public juce::Component
{
public:
    explicit KeyboardHost (juce::MidiKeyboardState& keyboardState);

    void place (const DesignScale& window, juce::Rectangle<int> bounds);

    // Strum mode's keys coloured while it is on; with the high strum keys the
    // keyboard reaches up to them, its keys a little narrower to make room.
    void showStrumKeys (bool shown, StrumKeys place);

    toberin::ToberinKeyboard& keyboard() { return keys; }
    juce::ToggleButton& holdButton() { return hold; }
    juce::Label& computerKeysLabel() { return computerKeys; }

private:
    void showComputerKeys();
    void fitKeys();

    toberin::ToberinKeyboard keys;
    juce::ToggleButton hold { "HOLD" };
    juce::Label computerKeys;
    float windowScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardHost)
};
} // namespace dunmere
