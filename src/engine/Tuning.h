#pragma once

#include <array>
#include <cstddef>

// The tunings the guitar can be set to. Every one lowers strings below their
// standard open note (or leaves them), so a retuned string is a slackened one.
enum class Tuning
{
    standard,
    halfStepDown,
    dropD,
    dropCSharp,
    openG,
    openD,
    dadgad
};

inline constexpr int tuningCount = 7;

struct TuningInfo
{
    const char* name;
    const char* shortLabel;
    const char* tooltip;
    std::array<int, 6> openNotes; // MIDI notes at the nut, low string first
};

inline constexpr std::array<TuningInfo, tuningCount> tunings { {
    { "Standard", "E", "E A D G B E: every string at its own open note", { 40, 45, 50, 55, 59, 64 } },
    { "Half step down", "Eb", "Eb Ab Db Gb Bb Eb: every string slackened by a semitone", { 39, 44, 49, 54, 58, 63 } },
    { "Drop D", "Drop D", "D A D G B E: the low string slackened a whole tone", { 38, 45, 50, 55, 59, 64 } },
    { "Drop C#", "Drop C#", "C# G# C# F# A# D#: a half step down with the low string a further whole tone lower", { 37, 44, 49, 54, 58, 63 } },
    { "Open G", "Open G", "D G D G B D: the open strings sound a G major chord", { 38, 43, 50, 55, 59, 62 } },
    { "Open D", "Open D", "D A D F# A D: the open strings sound a D major chord", { 38, 45, 50, 54, 57, 62 } },
    { "DADGAD", "DADGAD", "D A D G A D: open strings with a suspended fourth", { 38, 45, 50, 55, 57, 62 } },
} };

inline constexpr int highestCapoFret = 12;

// A tuning index as it comes from outside (a parameter value), made safe.
constexpr Tuning tuningFromIndex (int index) { return index >= 0 && index < tuningCount ? static_cast<Tuning> (index) : Tuning::standard; }

constexpr const TuningInfo& tuningInfo (Tuning tuning) { return tunings[static_cast<size_t> (tuning)]; }
