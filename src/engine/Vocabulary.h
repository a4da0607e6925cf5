#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace dunmere
{
// The instrument's vocabulary: its pickups, articulations, pick scrapes,
// tunings, input modes and pitch-bend ranges, each an index into one table
// that gives its parameter name and keyswitch note. The parameters, the
// performance controller and the sample library take their names and notes
// from here; what the editor and the on-screen keyboard show for each entry
// (labels, tooltips, key colours) lives beside them in the editor's
// InterfaceTexts.h, in the same order.
//
// Keyswitch notes are MIDI note numbers, named with middle C (note 60) as C3,
// the numbering the on-screen keyboard shows.

inline constexpr int keyswitchOctaveForMiddleC = 3;

// Selector positions, the same for the "pickup" parameter, the keyswitches
// and the pickup circuit.
namespace Pickup
{
enum Index : int
{
    bridge,
    both,
    neck,
    count
};
} // namespace Pickup

// Articulation indices, the same for the "articulation" parameter, the
// keyswitches, the string voices and the sample-file prefixes.
namespace Articulation
{
enum Index : int
{
    sustain,
    palmMute,
    deadNote,
    naturalHarmonics,
    pinchHarmonics,
    slideUp,
    slideDown,
    vibrato,
    legatoSlide,
    count
};
} // namespace Articulation

// The two embedded pick-scrape recordings.
enum class PickScrapeKind
{
    shortScrape,
    longScrape
};
inline constexpr int pickScrapeKindCount = 2;

struct PickupDescription
{
    const char* name; // parameter choice
    int keyswitchNote;
};

inline constexpr std::array<PickupDescription, Pickup::count> pickupDescriptions { {
    { "Bridge", 12 },
    { "Both", 13 },
    { "Neck", 14 },
} };

// What an articulation's keyswitch does when pressed.
enum class KeyswitchAction
{
    selectArticulation,
    // Slides the latest sounding string down and ends it; the articulation
    // stays as it was (it can still be chosen through the parameter).
    slideOffLatestString
};

struct ArticulationDescription
{
    const char* name;         // parameter choice
    const char* samplePrefix; // sample-library file prefix; nullptr: never played from recordings
    int keyswitchNote;
    KeyswitchAction keyswitchAction;
};

inline constexpr std::array<ArticulationDescription, Articulation::count> articulationDescriptions { {
    { "Sustain", "sustain", 24, KeyswitchAction::selectArticulation },
    { "Palm Mute", "palm_mute", 25, KeyswitchAction::selectArticulation },
    { "Dead Note", "dead_note", 26, KeyswitchAction::selectArticulation },
    { "Natural Harmonics", "natural_harmonic", 27, KeyswitchAction::selectArticulation },
    { "Pinch Harmonics", "pinch_harmonic", 28, KeyswitchAction::selectArticulation },
    { "Slide Up", "slide_up", 29, KeyswitchAction::selectArticulation },
    { "Slide Down", nullptr, 30, KeyswitchAction::slideOffLatestString },
    { "Vibrato", "vibrato", 31, KeyswitchAction::selectArticulation },
    { "Legato Slide", nullptr, 32, KeyswitchAction::selectArticulation },
} };

struct PickScrapeDescription
{
    int keyswitchNote;
};

inline constexpr std::array<PickScrapeDescription, pickScrapeKindCount> pickScrapeDescriptions { {
    { 18 },
    { 19 },
} };

// The "pitch_bend_range" parameter's choices.
inline constexpr std::array<int, 7> pitchBendRangesSemitones { 1, 2, 3, 5, 7, 12, 24 };
inline constexpr int defaultPitchBendRangeIndex = 1;

// The tunings of the "tuning" parameter. Every one lowers strings below their
// standard open note or leaves them, so a retuned string is a slackened one.
namespace Tuning
{
enum Index : int
{
    standard,
    halfStepDown,
    dropD,
    dropCSharp,
    openG,
    openD,
    dadgad,
    count
};
} // namespace Tuning

struct TuningDescription
{
    const char* name;             // parameter choice
    std::array<int, 6> openNotes; // MIDI notes at the nut, low string first
};

inline constexpr std::array<TuningDescription, Tuning::count> tuningDescriptions { {
    { "Standard", { 40, 45, 50, 55, 59, 64 } },
    { "Half step down", { 39, 44, 49, 54, 58, 63 } },
    { "Drop D", { 38, 45, 50, 55, 59, 64 } },
    { "Drop C#", { 37, 44, 49, 54, 58, 63 } },
    { "Open G", { 38, 43, 50, 55, 59, 62 } },
    { "Open D", { 38, 45, 50, 54, 57, 62 } },
    { "DADGAD", { 38, 45, 50, 55, 57, 62 } },
} };

// The "capo" parameter's choices are frets 0 (none) to this.
inline constexpr int highestCapoFret = 12;

// How incoming MIDI channels map onto the strings ("midi_mode" parameter).
namespace MidiInputMode
{
enum Index : int
{
    keyboard,         // every channel alike; the bank places each note
    stringPerChannel, // channels 1-6 are strings 1-6 (high E first), each with its own bend
    mpe,              // notes placed by the bank; each member channel bends and presses its own note
    count
};
} // namespace MidiInputMode

struct MidiInputModeDescription
{
    const char* name; // parameter choice
};

inline constexpr std::array<MidiInputModeDescription, MidiInputMode::count> midiInputModeDescriptions { {
    { "Keyboard" },
    { "String per channel" },
    { "MPE" },
} };

// How a note came to sound on its string, as the bank's record and the
// tablature name it.
namespace NoteStart
{
enum Index : int
{
    picked,      // a pick stroke on the string the bank (or the note's channel) chose
    legatoGlide, // a held string glided to the note without a new stroke
    fallback,    // the way asked for (the channel's string, a glide) could not play it, so the bank placed it
    sample,      // a recording played it; the string is where the bank would have placed it
    strummed,    // one string of a strum stroke, at its own moment in the stroke
    count
};
} // namespace NoteStart

struct NoteStartDescription
{
    const char* name; // in the tablature table
    const char* tooltip;
};

inline constexpr std::array<NoteStartDescription, NoteStart::count> noteStartDescriptions { {
    { "picked", "picked on its string" },
    { "legato glide", "a held string glided to it" },
    { "fallback", "placed by the bank because the string or glide asked for could not play it" },
    { "sample", "played from the sample library" },
    { "strummed", "struck by a strum stroke" },
} };

constexpr const PickupDescription& describe (Pickup::Index pickup) { return pickupDescriptions[(std::size_t)pickup]; }
constexpr const ArticulationDescription& describe (Articulation::Index articulation) { return articulationDescriptions[(std::size_t)articulation]; }
constexpr const PickScrapeDescription& describe (PickScrapeKind kind) { return pickScrapeDescriptions[(std::size_t)kind]; }
constexpr const TuningDescription& describe (Tuning::Index tuning) { return tuningDescriptions[(std::size_t)tuning]; }
constexpr const MidiInputModeDescription& describe (MidiInputMode::Index mode) { return midiInputModeDescriptions[(std::size_t)mode]; }
constexpr const NoteStartDescription& describe (NoteStart::Index how) { return noteStartDescriptions[(std::size_t)how]; }

// What a note does as a keyswitch: none, or the entry of one table.
struct Keyswitch
{
    enum class Role
    {
        none,
        pickup,
        pickScrape,
        articulation
    };

    Role role = Role::none;
    int index = 0; // into the role's table

    constexpr bool isKeyswitch() const { return role != Role::none; }
    constexpr Pickup::Index pickup() const { return (Pickup::Index)index; }
    constexpr Articulation::Index articulation() const { return (Articulation::Index)index; }
    constexpr PickScrapeKind pickScrapeKind() const { return (PickScrapeKind)index; }
};

constexpr Keyswitch keyswitchFor (int note)
{
    for (std::size_t i = 0; i < pickupDescriptions.size(); ++i)
        if (pickupDescriptions[i].keyswitchNote == note)
            return { Keyswitch::Role::pickup, (int)i };

    for (std::size_t i = 0; i < pickScrapeDescriptions.size(); ++i)
        if (pickScrapeDescriptions[i].keyswitchNote == note)
            return { Keyswitch::Role::pickScrape, (int)i };

    for (std::size_t i = 0; i < articulationDescriptions.size(); ++i)
        if (articulationDescriptions[i].keyswitchNote == note)
            return { Keyswitch::Role::articulation, (int)i };

    return {};
}

constexpr bool isKeyswitch (int note) { return keyswitchFor (note).isKeyswitch(); }

// Every keyswitch note, pickups first, then pick scrapes, then articulations.
inline constexpr auto keyswitchNotes = []
{
    std::array<int, Pickup::count + pickScrapeKindCount + Articulation::count> notes {};
    std::size_t next = 0;
    for (const auto& d : pickupDescriptions)
        notes[next++] = d.keyswitchNote;
    for (const auto& d : pickScrapeDescriptions)
        notes[next++] = d.keyswitchNote;
    for (const auto& d : articulationDescriptions)
        notes[next++] = d.keyswitchNote;
    return notes;
}();

// The keyswitch zone at the bottom of the keyboard: every keyswitch note lies
// in it, and every note above it plays.
inline constexpr int lowestKeyswitchNote = []
{
    auto lowest = keyswitchNotes[0];
    for (const auto note : keyswitchNotes)
        lowest = note < lowest ? note : lowest;
    return lowest;
}();

inline constexpr int highestKeyswitchNote = []
{
    auto highest = keyswitchNotes[0];
    for (const auto note : keyswitchNotes)
        highest = note > highest ? note : highest;
    return highest;
}();

// The articulation keys lie in one run, named as a range in the editor.
inline constexpr int firstArticulationKeyswitchNote = articulationDescriptions.front().keyswitchNote;
inline constexpr int lastArticulationKeyswitchNote = articulationDescriptions.back().keyswitchNote;

static_assert (
    []
    {
        for (std::size_t i = 0; i < keyswitchNotes.size(); ++i)
            for (std::size_t j = i + 1; j < keyswitchNotes.size(); ++j)
                if (keyswitchNotes[i] == keyswitchNotes[j])
                    return false;
        return true;
    }(),
    "two vocabulary entries share a keyswitch note");

// Strum mode (the "strum" parameter): notes held in the playing range make a
// chord shape, and the strum keys play it. They lie below the playing range
// on keys no keyswitch takes, within reach of the hand that does not hold the
// chord: down and up side by side, the muted pair a few keys up, the damp on
// the black key beside them. They act, and show on the keyboard, only while
// strum mode is on; otherwise they are ordinary notes.
enum class StrumStroke
{
    down,      // every string of the chord, low to high
    up,        // high to low, softer strokes leaving the lowest strings out
    mutedDown, // a palm-muted chop
    mutedUp,
    damp // the hand lies on all strings: they stop
};

struct StrumKeyDescription
{
    StrumStroke stroke;
    const char* name;
    int note;
};

inline constexpr std::array<StrumKeyDescription, 5> strumKeyDescriptions { {
    { StrumStroke::down, "Strum Down", 16 },
    { StrumStroke::up, "Strum Up", 17 },
    { StrumStroke::mutedDown, "Muted Down", 21 },
    { StrumStroke::mutedUp, "Muted Up", 23 },
    { StrumStroke::damp, "Damp", 15 },
} };

// The "strum_keys" parameter's choices: the strum keys below the playing
// range, or the same five six octaves up, from key 87 in the top octave of an
// 88-key piano, for keyboards that do not reach the low ones.
enum class StrumKeys
{
    low,
    high
};

inline constexpr std::array<const char*, 2> strumKeysNames { "Low", "High" };
inline constexpr int highStrumKeysOffsetSemitones = 72;

// Held notes in this range make the chord shape: the notes the strings reach.
inline constexpr int lowestShapeNote = highestKeyswitchNote + 1;
inline constexpr int highestShapeNote = 86;

// The strum key of a note, or nullptr for any other note.
constexpr const StrumKeyDescription* strumKeyFor (int note)
{
    for (const auto& key : strumKeyDescriptions)
        if (key.note == note)
            return &key;
    return nullptr;
}

static_assert (
    []
    {
        for (const auto& key : strumKeyDescriptions)
            if (isKeyswitch (key.note) || key.note >= lowestShapeNote || key.note < lowestKeyswitchNote)
                return false;
        return true;
    }(),
    "a strum key must be a free key of the keyswitch zone");

// The strum key of a note with the strum keys where the player put them.
constexpr const StrumKeyDescription* strumKeyFor (int note, StrumKeys keys)
{
    return strumKeyFor (keys == StrumKeys::high ? note - highStrumKeysOffsetSemitones : note);
}

static_assert (
    []
    {
        for (const auto& key : strumKeyDescriptions)
            if (key.note + highStrumKeysOffsetSemitones <= highestShapeNote || key.note + highStrumKeysOffsetSemitones > 108)
                return false;
        return true;
    }(),
    "the high strum keys lie above the playing range, on an 88-key piano");

// The "voicing" parameter's choices: how a held chord goes onto the strings.
enum class ChordVoicingMode
{
    asHeld,     // exactly the held notes, one string each
    guitarChord // the chord the held notes name, voiced as a guitarist would
};

inline constexpr std::array<const char*, 2> chordVoicingModeNames { "As held", "Guitar chord" };

// How notes find their strings: one by one by the bank's placement cost, or
// as a guitarist's fretting hand does it.
enum class PlacementMode
{
    noteByNote,
    guitarist
};

inline constexpr std::array<const char*, 2> placementModeNames { "Note by note", "Guitarist" };

// The "strum_time" parameter: across the struck strings of a gentle stroke.
inline constexpr float shortestStrumMilliseconds = 5.0f;
inline constexpr float longestStrumMilliseconds = 80.0f;
inline constexpr float defaultStrumMilliseconds = 24.0f; // about 25 ms, and saved exactly

// A keyswitch key's name in the keyboard's numbering: "C-1", "F#0", "A0".
std::string keyName (int note);

// A vocabulary text with "{key}" replaced by the name of that note.
std::string withKeyName (const char* text, int note);

// The "pitch_bend_range" choice of that index: "+/- 2 semitones".
std::string pitchBendRangeName (int index);
} // namespace dunmere
