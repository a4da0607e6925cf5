#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "engine/Vocabulary.h"

#include <array>
#include <functional>

namespace toberin
{
// The framework's MIDI keyboard with the keyswitch keys painted in their own
// colours and labels, a tooltip explaining each keyswitch, and a marker on the
// first playing key above the keyswitch zone.
class ToberinKeyboard : public juce::MidiKeyboardComponent, public juce::SettableTooltipClient
{
public:
    ToberinKeyboard (juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation);
    ~ToberinKeyboard() override;

    // Strum mode's keys are coloured and explained only while it is on.
    void setStrumKeysShown (bool shown);
    bool areStrumKeysShown() const { return strumKeysShown; }
    // Which of the two places the strum keys are in; the other keys are ordinary.
    void setStrumKeysPlace (dunmere::StrumKeys place);

    // Hold: a clicked key stays down until it is clicked again or Hold is
    // switched off, so a mouse can build a chord and strum it.
    void setHold (bool on);
    bool isHolding() const { return holding; }

    // The computer keys that play notes, A W S E D F T G Y H U J K O L P ;
    // from the C of this octave (note 12 x octave) up; Z and X shift them an
    // octave down and up. Shifting lets go of the keys they hold.
    static constexpr const char* noteKeys = "A W S E D F T G Y H U J K O L P ;";
    static constexpr int defaultKeyPressOctave = 6;
    static constexpr int lowestKeyPressOctave = 0;
    static constexpr int highestKeyPressOctave = 9; // its top key, 124, still a MIDI note
    void setKeyPressOctave (int octave);
    int keyPressOctave() const { return keyOctave; }
    // The lowest and highest notes the computer keys play.
    int lowestKeyPressNote() const;
    int highestKeyPressNote() const;
    std::function<void()> onKeyPressOctaveChange;

    bool keyPressed (const juce::KeyPress& key) override;

    bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent& event) override;
    bool mouseDraggedToKey (int midiNoteNumber, const juce::MouseEvent& event) override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    void drawWhiteNote (int midiNoteNumber,
                        juce::Graphics& g,
                        juce::Rectangle<float> area,
                        bool isDown,
                        bool isOver,
                        juce::Colour lineColour,
                        juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour noteFillColour) override;

private:
    bool strumKeysShown = false;
    dunmere::StrumKeys strumKeysPlace = dunmere::StrumKeys::low;
    juce::MidiKeyboardState& keyState;
    bool holding = false;
    std::array<bool, 128> heldByClick {};
    int keyOctave = defaultKeyPressOctave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToberinKeyboard)
};
} // namespace toberin
