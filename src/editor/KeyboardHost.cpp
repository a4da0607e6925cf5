#include "KeyboardHost.h"

#include "engine/Vocabulary.h"

namespace dunmere
{
namespace
{
constexpr int highestKey = 88;          // E6
constexpr float designKeyWidth = 22.0f; // design units
} // namespace

KeyboardHost::KeyboardHost (juce::MidiKeyboardState& keyboardState) :
    keys (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    keys.setAvailableRange (lowestKeyswitchNote, highestKey);
    keys.setLowestVisibleKey (lowestKeyswitchNote);
    keys.setOctaveForMiddleC (keyswitchOctaveForMiddleC);
    keys.setKeyWidth (designKeyWidth);
    addAndMakeVisible (keys);
}

void KeyboardHost::place (const DesignScale& window, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    keys.setBounds (getLocalBounds());
    keys.setKeyWidth (designKeyWidth * window.scale());
}
} // namespace dunmere
