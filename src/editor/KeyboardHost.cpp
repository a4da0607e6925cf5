#include "KeyboardHost.h"

#include "Theme.h"

namespace dunmere
{
namespace
{
constexpr int highestKey = 88;          // E6
constexpr float designKeyWidth = 22.0f; // design units
// The high strum keys, 87 and up, and the keys to the end of their octave.
constexpr int highestKeyWithHighStrumKeys = 95; // B6

// Right of the keyboard's last key even when it reaches the high strum keys.
constexpr float sideControlsWidth = 56.0f; // design units
constexpr float sideControlsMargin = 4.0f; // design units
constexpr float sideControlHeight = 24.0f; // design units
constexpr float computerKeysFontHeight = 13.0f;

juce::String noteName (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, keyswitchOctaveForMiddleC); }
} // namespace

KeyboardHost::KeyboardHost (juce::MidiKeyboardState& keyboardState) :
    keys (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    keys.setAvailableRange (lowestKeyswitchNote, highestKey);
    keys.setLowestVisibleKey (lowestKeyswitchNote);
    keys.setOctaveForMiddleC (keyswitchOctaveForMiddleC);
    keys.setKeyWidth (designKeyWidth);
    addAndMakeVisible (keys);

    hold.setColour (juce::ToggleButton::textColourId, Theme::keyText);
    hold.setColour (juce::ToggleButton::tickColourId, Theme::controlOutline);
    hold.setColour (juce::ToggleButton::tickDisabledColourId, Theme::keyText);
    hold.setTooltip ("Hold: a clicked key stays down until it is clicked again, so the mouse can build a chord and strum it");
    // The keyboard keeps the focus, so the computer keys go on playing.
    hold.setWantsKeyboardFocus (false);
    hold.onClick = [this] { keys.setHold (hold.getToggleState()); };
    addAndMakeVisible (hold);

    computerKeys.setColour (juce::Label::textColourId, Theme::keyText);
    computerKeys.setJustificationType (juce::Justification::centred);
    computerKeys.setInterceptsMouseClicks (true, false);
    keys.onKeyPressOctaveChange = [this] { showComputerKeys(); };
    addAndMakeVisible (computerKeys);
    showComputerKeys();
}

void KeyboardHost::place (const DesignScale& window, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    keys.setBounds (getLocalBounds());
    windowScale = window.scale();

    const auto design = window.within (bounds);
    const auto left = DesignScale::designWidth - sideControlsMargin - sideControlsWidth;
    const auto top = (float)bounds.getY() / window.scale();
    hold.setBounds (design.rect (left, top + sideControlsMargin, sideControlsWidth, sideControlHeight));
    computerKeys.setBounds (design.rect (left, top + sideControlsMargin + sideControlHeight, sideControlsWidth, sideControlHeight));
    computerKeys.setFont (Theme::boldFont (computerKeysFontHeight * window.scale()));
    fitKeys();
}

// Keys at their designed width, narrowed only as far as the last one needs to
// stay clear of the side controls (with the high strum keys, to 95).
void KeyboardHost::fitKeys()
{
    const auto width = designKeyWidth * windowScale;
    keys.setKeyWidth (width);
    const auto room = (float)hold.getX();
    const auto lastKeyRight = keys.getRectangleForKey (keys.getRangeEnd()).getRight();
    if (lastKeyRight > room)
        keys.setKeyWidth (width * room / lastKeyRight);
}

void KeyboardHost::showStrumKeys (bool shown, StrumKeys place)
{
    keys.setStrumKeysShown (shown);
    keys.setStrumKeysPlace (place);
    const auto end = place == StrumKeys::high ? highestKeyWithHighStrumKeys : highestKey;
    if (end == keys.getRangeEnd())
        return;
    keys.setAvailableRange (lowestKeyswitchNote, end);
    fitKeys();
}

void KeyboardHost::showComputerKeys()
{
    computerKeys.setText ("KEYS " + noteName (keys.lowestKeyPressNote()), juce::dontSendNotification);
    computerKeys.setTooltip (juce::String ("Computer keys ") + toberin::ToberinKeyboard::noteKeys + " play " + noteName (keys.lowestKeyPressNote()) + " to " +
                             noteName (keys.highestKeyPressNote()) + "; Z and X shift them an octave down and up");
}
} // namespace dunmere
