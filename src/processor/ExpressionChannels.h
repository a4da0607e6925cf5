#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "engine/Engine.h"

namespace dunmere
{
// The MIDI input modes beyond the plain keyboard: which string a guitar
// controller's channel stands for, and the bends, bend ranges and pressure
// that act on single strings. In Keyboard mode it takes no part.
//
// MPE zones come from the framework's zone layout, configured by the MPE
// configuration message (RPN 6) and the bend-range message (RPN 0). Notes are
// followed here, by the string each member channel's note sounds on: the
// framework's note tracker locks and allocates, which the audio thread must not.
class ExpressionChannels
{
public:
    ExpressionChannels();

    // Back to the defaults of a mode (lower MPE zone, no ranges set, no bends).
    void setMode (MidiInputMode::Index newMode, StringBank& bank);
    MidiInputMode::Index mode() const { return currentMode; }

    // The string a note-on on this channel asks for (String per channel), or -1.
    int requestedString (int channel) const;
    // A note on this channel is played per note (an MPE member channel).
    bool playsPerNote (int channel) const;
    // A per-note channel's note went to this string: it takes the channel's bend and pressure.
    void notePlaced (int channel, int stringIndex, StringBank& bank);
    // A string channel's note went to this string (its own, or where the bank
    // placed it): the string follows that channel's bend and no other.
    void stringNotePlaced (int channel, int note, int stringIndex, StringBank& bank, float keyboardBendRange);
    // A keyboard channel's note went to this string (String per channel): it
    // follows the keyboard's wheel, not the string channel's.
    void keyboardNotePlaced (int stringIndex, StringBank& bank);
    // The string a string channel's note sounds on, or -1 when it is not known.
    int stringOfNote (int channel, int note) const;

    // Bends, pressure and bend-range messages of the strings' own channels;
    // false for anything the keyboard path handles as before.
    bool handle (const juce::MidiMessage& message, StringBank& bank, float keyboardBendRange);

    const juce::MPEZoneLayout& zoneLayout() const { return zones; }

    static constexpr float deepestFingerVibrato = 0.3f; // semitones at full pressure

private:
    static constexpr int channelCount = 16;
    static constexpr float noRangeSet = -1.0f;

    void applyRangeMessage (int channel, float semitones);
    void applyZoneMessage (int channel, int memberChannels);
    float bendRange (int channel, float keyboardBendRange) const;
    void bendChannel (int channel, StringBank& bank, float keyboardBendRange);

    MidiInputMode::Index currentMode = MidiInputMode::keyboard;
    juce::MPEZoneLayout zones;
    juce::MidiRPNDetector rpn;
    std::array<float, channelCount + 1> wheel {};          // -1..1 by channel 1..16
    std::array<float, channelCount + 1> pressure {};       // 0..1
    std::array<float, channelCount + 1> rangeSemitones {}; // set by RPN 0 in String per channel; noRangeSet until then
    std::array<int, stringCount> owner {};                 // the per-note or string channel a string plays for; 0 = none
    std::array<int, channelCount + 1> lastNote {};         // a string channel's latest note, and its string
    std::array<int, channelCount + 1> lastNoteString {};
};
} // namespace dunmere
