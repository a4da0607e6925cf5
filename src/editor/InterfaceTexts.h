#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/Vocabulary.h"

namespace dunmere
{
// What the editor and the on-screen keyboard show for each vocabulary entry:
// status and grid labels, key labels, tooltips and key fills. Every table
// here runs in the order of its vocabulary table, so an entry's index picks
// its words on both sides. In the tooltips "{key}" stands for the name of the
// entry's key.

// A key fill of the on-screen keyboard, ARGB.
using KeyColour = std::uint32_t;

struct PickupTexts
{
    const char* statusLabel; // the status bar
    const char* keyLabel;    // on the keyswitch key
    const char* keyTooltip;
    KeyColour keyColour;
};

inline constexpr std::array<PickupTexts, Pickup::count> pickupTexts { {
    { "BRIDGE", "B", "Bridge pickup - {key}", 0xffd95a3f },
    { "BOTH", "B+N", "Both pickups - {key}", 0xffd6b347 },
    { "NECK", "N", "Neck pickup - {key}", 0xff4da58d },
} };

struct ArticulationTexts
{
    const char* statusLabel; // the status bar
    const char* gridLabel;   // the settings panel's articulation grid
    const char* keyLabel;    // on the keyswitch key
    const char* keyTooltip;
};

inline constexpr std::array<ArticulationTexts, Articulation::count> articulationTexts { {
    { "SUSTAIN", "SUSTAIN", "SUS", "Sustain\nPress {key}, then play notes." },
    { "PALM MUTE", "PALM MUTE", "PM", "Palm Mute\nPress {key}, then play notes." },
    { "DEAD NOTE", "DEAD NOTE", "DEAD", "Dead Note\nPress {key}, then play short notes." },
    { "NATURAL HARMONICS", "NAT HARM", "NH", "Natural Harmonics\nPress {key}, then play the target note." },
    { "PINCH HARMONICS", "PINCH HARM", "PH", "Pinch Harmonics\nPress {key}, then play the target note." },
    { "SLIDE UP", "SLIDE UP", "UP", "Slide Up\nPress {key}, then play the target note." },
    { "SLIDE DOWN", "SLIDE DOWN", "DN", "Slide Down\nWhile a note sounds, press {key} to slide it down and end it." },
    { "VIBRATO", "VIBRATO", "VIB", "Vibrato\nPress {key}, then play notes." },
    { "LEGATO SLIDE", "LEGATO", "LEG", "Legato Slide\nPress {key}. Overlap two notes to slide without a new pick attack." },
} };

// Every articulation key has the same fill.
inline constexpr KeyColour articulationKeyColour = 0xfff09a32;

struct PickScrapeTexts
{
    const char* keyLabel; // on the keyswitch key
    const char* keyTooltip;
    const char* settingsLabel; // the settings panel's keyswitch hint
    KeyColour keyColour;
};

inline constexpr std::array<PickScrapeTexts, pickScrapeKindCount> pickScrapeTexts { {
    { "PS", "Pick Scrape Short - {key}\nPress once to trigger the short pick scrape.", "SHORT", 0xffb45ac9 },
    { "PL", "Pick Scrape Long - {key}\nPress once to trigger the long pick scrape.", "LONG", 0xff8e6bd6 },
} };

// The tuning box's tooltip for each tuning.
inline constexpr std::array<const char*, Tuning::count> tuningTooltips {
    "E A D G B E: every string at its own open note",      "Eb Ab Db Gb Bb Eb: every string slackened by a semitone",
    "D A D G B E: the low string slackened a whole tone",  "C# G# C# F# A# D#: a half step down, the low string a further whole tone lower",
    "D G D G B D: the open strings sound a G major chord", "D A D F# A D: the open strings sound a D major chord",
    "D A D G A D: open strings with a suspended fourth",
};

// The MIDI mode box's tooltip for each input mode.
inline constexpr std::array<const char*, MidiInputMode::count> midiInputModeTooltips {
    "Every MIDI channel alike: each note goes to the string a guitarist would choose",
    "For guitar controllers: channels 1-6 play strings 1-6 (1 = high E), each channel's pitch bend bends only its string; channels 7-16 play as a "
    "keyboard",
    "MIDI Polyphonic Expression: each note's own pitch bend and pressure (finger vibrato) act on the string playing it; the master channel bends every "
    "string",
};

struct StrumKeyTexts
{
    const char* keyLabel; // on the key
    const char* keyTooltip;
    KeyColour keyColour;
};

inline constexpr std::array<StrumKeyTexts, strumKeyDescriptions.size()> strumKeyTexts { {
    { "D", "Strum Down - {key}\nHold a chord from A0 up, then press {key} to strum it from the low string up.", 0xff4fa3e0 },
    { "U", "Strum Up - {key}\nStrums the held chord from the high string down; softer strokes skip the lowest strings.", 0xff7cc4ee },
    { "MD", "Muted Down - {key}\nA palm-muted chop from the low string up.", 0xff8a9bb0 },
    { "MU", "Muted Up - {key}\nA palm-muted chop from the high string down.", 0xffaab8c8 },
    { "DMP", "Damp - {key}\nLays the hand on the strings: everything stops.", 0xffd0584a },
} };

constexpr const PickupTexts& textsOf (Pickup::Index pickup) { return pickupTexts[(std::size_t)pickup]; }
constexpr const ArticulationTexts& textsOf (Articulation::Index articulation) { return articulationTexts[(std::size_t)articulation]; }
constexpr const PickScrapeTexts& textsOf (PickScrapeKind kind) { return pickScrapeTexts[(std::size_t)kind]; }
constexpr const StrumKeyTexts& textsOf (const StrumKeyDescription& key) { return strumKeyTexts[(std::size_t) (&key - strumKeyDescriptions.data())]; }

// The capo box's words for the "capo" parameter's choices, which are saved by
// index and named "None" and "Fret n" for hosts: inside the closed box "No
// capo" reads on its own.
std::string capoChoiceLabel (int fret);
} // namespace dunmere
