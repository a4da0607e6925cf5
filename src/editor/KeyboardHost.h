#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "DesignScale.h"
#include "keyboard/ToberinKeyboard.h"

namespace dunmere
{
// The on-screen keyboard across the bottom of the window, from the lowest
// keyswitch up, its keys widening with the window.
class KeyboardHost : public juce::Component
{
public:
    explicit KeyboardHost (juce::MidiKeyboardState& keyboardState);

    void place (const DesignScale& window, juce::Rectangle<int> bounds);

    toberin::ToberinKeyboard& keyboard() { return keys; }

private:
    toberin::ToberinKeyboard keys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardHost)
};
} // namespace dunmere
