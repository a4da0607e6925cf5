#pragma once

#include "engine/Vocabulary.h"
#include "engine/modes/PickupControls.h"
#include "engine/playing/StrumPatternPlayer.h"
#include "processor/rig/RigSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace dunmere
{
// Every parameter value the audio thread plays with, typed, as one block reads
// them. Keyswitch choices stand in for their parameters until those follow.
struct ParameterSnapshot
{
    int pickup = Pickup::bridge;
    int articulation = Articulation::sustain;
    PickupControls pickupControls;      // a control holding a non-number plays fully open
    PickupControls pickupControlsAsSet; // non-numbers included: the sample gate reads these
    float outputTrimDb = 0.0f;
    bool autoSustain = false;
    float pitchBendRangeSemitones = 0.0f;
    MidiInputMode::Index midiMode = MidiInputMode::keyboard;
    Tuning::Index tuning = Tuning::standard;
    int capoFret = 0;
    bool strumOn = false;
    float strumMilliseconds = defaultStrumMilliseconds;
    ChordVoicingMode voicing = ChordVoicingMode::asHeld;
    PlacementMode placement = PlacementMode::noteByNote;
    bool programChangeSelectsPreset = false;
    PatternSettings pattern;
    StrumKeys strumKeys = StrumKeys::low;
    bool rigOn = false;
    RigSettings rig; // the host's tempo is filled in by the block loop
    int cabinet = 0; // a built-in response, then off, then the user's file
};

enum class ParameterKind
{
    real,   // a number in its own units
    toggle, // off 0, on 1
    choice  // saved and read as its index
};

// One parameter: what hosts, saved states, the renderer and the audio thread
// know of it. The layout, the snapshot, the renderer's checks and its listing
// are all built from these rows.
struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float start, end, step; // a choice runs from 0 to its last index, a toggle from 0 to 1, in steps of 1
    float defaultValue;
    std::vector<std::string> choices; // choices only, in index order: saved states hold the index
    const char* unit;                 // shown by the listing only: hosts see no label
    const char* description;
    int versionHint;     // the parameter version that added it; hosts key automation on it
    bool presetAgnostic; // controller set-up: a preset leaves it as it is
    // How the audio thread reads it: the raw value into its snapshot field.
    void (*read) (float rawValue, ParameterSnapshot& into);
};

// The rows in layout order; every host and saved state relies on that order.
const std::vector<ParameterRow>& parameterTable();

// The row of that id, or nullptr.
const ParameterRow* findParameterRow (std::string_view id);

// The row's values as the listing and the renderer's errors give them:
// "0 to 10", "0 Bridge, 1 Both, 2 Neck", "0 off, 1 on".
std::string describeValues (const ParameterRow& row);

// A raw choice or toggle value as the index it stands for, within 0..lastIndex;
// a value that is not a finite number counts as 0.
int indexOf (float rawValue, int lastIndex);
} // namespace dunmere
