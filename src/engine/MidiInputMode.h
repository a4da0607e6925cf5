#pragma once

#include <array>
#include <cstddef>

// How incoming MIDI channels map onto the strings.
enum class MidiInputMode
{
    keyboard,         // every channel alike; the bank places each note
    stringPerChannel, // channels 1-6 are strings 1-6 (high E first), each with its own bend
    mpe               // notes placed by the bank; each member channel bends and presses its own note
};

inline constexpr int midiInputModeCount = 3;

struct MidiInputModeInfo
{
    const char* name;
    const char* shortLabel;
    const char* tooltip;
};

inline constexpr std::array<MidiInputModeInfo, midiInputModeCount> midiInputModes { {
    { "Keyboard", "Keys", "Every MIDI channel alike: each note goes to the string a guitarist would choose" },
    { "String per channel",
      "Strings",
      "For guitar controllers: channels 1-6 play strings 1-6 (1 = high E), each channel's pitch bend bends only its string; channels 7-16 play as "
      "a keyboard" },
    { "MPE",
      "MPE",
      "MIDI Polyphonic Expression: each note's own pitch bend and pressure (finger vibrato) act on the string playing it; the master channel bends "
      "every string" },
} };

constexpr MidiInputMode midiInputModeFromIndex (int index)
{
    return index >= 0 && index < midiInputModeCount ? static_cast<MidiInputMode> (index) : MidiInputMode::keyboard;
}

constexpr const MidiInputModeInfo& midiInputModeInfo (MidiInputMode mode) { return midiInputModes[static_cast<size_t> (mode)]; }
