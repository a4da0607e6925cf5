/*
 * Describes each parameter as one row of a constant table and hands the whole table out by
 * reference. A row gives the id, the shown name, the kind, the range with its step and default,
 * the option texts of a choice and a version number. Rows are filled in by position, so the order
 * of the struct's fields and the order of the values in each row must change together. The order
 * of the rows matters too: one put in the middle moves all those after it.
 */
#pragma once

// The parameters every build of the instrument shows, in order: the
// processor's own tests and the hosts that load the built plug-ins check
// against this one list, so a new parameter is written down once.
#include <vector>

namespace dunmere
{
// The kind tells a reader of the table how to take the numbers: as a quantity, as an off/on state
// or as an index into the choices.
enum class ExpectedKind
{
    real,
    toggle, // a host shows its two states as "Off" and "On"
    // The value is an index into the choices, so start is 0, step is 1 and end is one less than
    // the number of texts. Pickup has three texts and ends at 2; adding a text means raising end
    // as well.
    choice
};

// A plain aggregate without constructors, which is what lets the table list its rows in braces. A
// new field placed before the last one would shift the values of the rows that spell out their
// version.
struct ExpectedParameter
{
    // The id and the shown name are separate texts and need not match: "cab" is shown as "Cabinet"
    // and "drive_on" as "Drive Pedal".
    const char* id;
    const char* name;
    ExpectedKind kind;
    // In the parameter's own units, not scaled to 0..1. A default for a choice is an index too: 3
    // for "delay_note" means "1/8 dotted". Values such as 0.3f are floats and differ from the
    // double 0.3, so an exact comparison has to be made in float.
    float start, end, step, defaultValue;
    std::vector<const char*> choices; // in index order; empty but for a choice
    int versionHint = 1;              // the parameter version that added it
};

// Being inline, the function shares one table between all the source files that include it. The
// reference stays valid until the program's static objects are destroyed, so callers need not copy
// the table.
inline const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built on the first call, which allocates memory; later calls only return it. Rows that leave
    // out the last value get version 1. Those of version 2 have to write the choices even when
    // there are none, as {}, so that the 2 lands in versionHint.
    static const std::vector<ExpectedParameter> table {
        { "pickup", "Pickup", ExpectedKind::choice, 0, 2, 1, 0, { "Bridge", "Both", "Neck" } },
        { "articulation",
          "Articulation",
          ExpectedKind::choice,
          0,
          8,
          1,
          0,
          { "Sustain", "Palm Mute", "Dead Note", "Natural Harmonics", "Pinch Harmonics", "Slide Up", "Slide Down", "Vibrato", "Legato Slide" } },
        { "bridge_volume", "Bridge Volume", ExpectedKind::real, 0, 10, 0.01f, 10, {} },
        { "bridge_tone", "Bridge Tone", ExpectedKind::real, 0, 10, 0.01f, 10, {} },
        { "neck_volume", "Neck Volume", ExpectedKind::real, 0, 10, 0.01f, 10, {} },
        { "neck_tone", "Neck Tone", ExpectedKind::real, 0, 10, 0.01f, 10, {} },
        { "output", "Output Trim", ExpectedKind::real, -24, 6, 0.1f, -2, {} },
        { "auto_sustain", "Auto Sustain", ExpectedKind::toggle, 0, 1, 1, 0, {} },
        { "pitch_bend_range",
          "Pitch Bend Range",
          ExpectedKind::choice,
          0,
          6,
          1,
          1,
          { "+/- 1 semitone", "+/- 2 semitones", "+/- 3 semitones", "+/- 5 semitones", "+/- 7 semitones", "+/- 12 semitones", "+/- 24 semitones" } },
        { "midi_mode", "MIDI Mode", ExpectedKind::choice, 0, 2, 1, 0, { "Keyboard", "String per channel", "MPE" } },
        { "tuning", "Tuning", ExpectedKind::choice, 0, 6, 1, 0, { "Standard", "Half step down", "Drop D", "Drop C#", "Open G", "Open D", "DADGAD" } },
        { "capo",
          "Capo",
          ExpectedKind::choice,
          0,
          12,
          1,
          0,
          { "None", "Fret 1", "Fret 2", "Fret 3", "Fret 4", "Fret 5", "Fret 6", "Fret 7", "Fret 8", "Fret 9", "Fret 10", "Fret 11", "Fret 12" } },
        { "strum", "Strum", ExpectedKind::toggle, 0, 1, 1, 0, {} },
        { "strum_time", "Strum Time", ExpectedKind::real, 5, 80, 1, 24, {} },
        { "voicing", "Voicing", ExpectedKind::choice, 0, 1, 1, 0, { "As held", "Guitar chord" } },
        { "placement", "Placement", ExpectedKind::choice, 0, 1, 1, 0, { "Note by note", "Guitarist" }, 2 },
        { "program_change", "Program Change", ExpectedKind::toggle, 0, 1, 1, 0, {}, 2 },
        { "strum_pattern",
          "Strum Pattern",
          ExpectedKind::choice,
          0,
          16,
          1,
          0,
          { "Off",
            "Folk 8ths",
            "Pop 16ths",
            "Ballad",
            "Reggae Off-Beat",
            "Funk 16ths",
            "Rock 8ths",
            "Shuffle",
            "Country Boom-Chick",
            "Waltz",
            "6/8",
            "Bossa",
            "Arpeggio Up",
            "Arpeggio Up-Down",
            "Travis Picking",
            "Power-Chord Chug",
            "Half-Time" },
          2 },
        { "strum_swing", "Strum Swing", ExpectedKind::real, 50, 75, 1, 50, {}, 2 },
        { "strum_pattern_speed", "Strum Pattern Speed", ExpectedKind::choice, 0, 2, 1, 1, { "Half", "Normal", "Double" }, 2 },
        { "strum_chord_change", "Strum Chord Change", ExpectedKind::choice, 0, 1, 1, 0, { "Step", "Beat" }, 2 },
        { "strum_keys", "Strum Keys", ExpectedKind::choice, 0, 1, 1, 0, { "Low", "High" }, 2 },
        { "rig", "Rig", ExpectedKind::toggle, 0, 1, 1, 0, {}, 2 },
        { "drive_on", "Drive Pedal", ExpectedKind::toggle, 0, 1, 1, 0, {}, 2 },
        { "drive", "Drive", ExpectedKind::real, 0, 10, 0.01f, 5, {}, 2 },
        { "drive_tone", "Drive Tone", ExpectedKind::real, 0, 10, 0.01f, 5, {}, 2 },
        { "drive_level", "Drive Level", ExpectedKind::real, 0, 10, 0.01f, 5, {}, 2 },
        { "amp_voicing", "Amp Voicing", ExpectedKind::choice, 0, 2, 1, 2, { "Tweed", "British", "American Clean" }, 2 },
        { "amp_gain", "Amp Gain", ExpectedKind::real, 0, 10, 0.01f, 4, {}, 2 },
        { "amp_bass", "Amp Bass", ExpectedKind::real, 0, 10, 0.01f, 5, {}, 2 },
        { "amp_middle", "Amp Middle", ExpectedKind::real, 0, 10, 0.01f, 5, {}, 2 },
        { "amp_treble", "Amp Treble", ExpectedKind::real, 0, 10, 0.01f, 6, {}, 2 },
        { "amp_presence", "Amp Presence", ExpectedKind::real, 0, 10, 0.01f, 4, {}, 2 },
        { "amp_master", "Amp Master", ExpectedKind::real, 0, 10, 0.01f, 5, {}, 2 },
        { "amp_bright", "Amp Bright", ExpectedKind::toggle, 0, 1, 1, 0, {}, 2 },
        { "cab",
          "Cabinet",
          ExpectedKind::choice,
          0,
          5,
          1,
          0,
          { "Tweed 1x12 Open", "British 4x12", "British 4x12 Off Axis", "American 2x12 Room", "Off", "User file" },
          2 },
        { "delay_on", "Delay", ExpectedKind::toggle, 0, 1, 1, 0, {}, 2 },
        { "delay_time", "Delay Time", ExpectedKind::real, 1, 2000, 1, 380, {}, 2 },
        { "delay_sync", "Delay Sync", ExpectedKind::toggle, 0, 1, 1, 0, {}, 2 },
        { "delay_note",
          "Delay Note",
          ExpectedKind::choice,
          0,
          8,
          1,
          3,
          { "1/16", "1/8 triplet", "1/8", "1/8 dotted", "1/4 triplet", "1/4", "1/4 dotted", "1/2", "1 bar of 4/4" },
          2 },
        { "delay_feedback", "Delay Feedback", ExpectedKind::real, 0, 0.95f, 0.01f, 0.3f, {}, 2 },
        { "delay_mix", "Delay Mix", ExpectedKind::real, 0, 1, 0.01f, 0.2f, {}, 2 },
        { "reverb_on", "Reverb", ExpectedKind::toggle, 0, 1, 1, 1, {}, 2 },
        { "reverb_size", "Reverb Size", ExpectedKind::real, 0, 1, 0.01f, 0.45f, {}, 2 },
        { "reverb_damping", "Reverb Damping", ExpectedKind::real, 0, 1, 0.01f, 0.5f, {}, 2 },
        { "reverb_mix", "Reverb Mix", ExpectedKind::real, 0, 1, 0.01f, 0.15f, {}, 2 },
    };
    return table;
}
} // namespace dunmere
