/*
 * Builds the one table that describes every parameter: its ID, range, default, choices and a
 * function that turns a raw value into a field of ParameterSnapshot. Small builders fill the
 * common kinds of row, makeTable lists the playing controls, and appendRigRows adds the amp rig
 * after them. parameterTable builds the table on first use and hands out the same vector from then
 * on. The read functions share isOn, indexOf and the playable helpers, which settle what
 * out-of-range values and non-numbers become. A row's position matters as well as its ID, since
 * MidiMap refers to parameters by row number.
 */
#include "ParameterTable.h"

#include "ParameterIds.h"
#include "processor/rig/Cabinet.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace dunmere
{
namespace
{
// knob, toggle and choice give this hint to their rows; addedIn0_3 and the end of appendRigRows
// raise it for the later ones.
constexpr int firstVersionHint = 1;
constexpr int versionHintOf0_3 = 2; // parameters added in version 0.3
// Serves as a knob's upper end, its default, and the value a pickup knob plays at when it holds a
// non-number.
constexpr float fullyOpenControl = 10.0f;
constexpr float knobStep = 0.01f;
// Through OutputStage::gainForTrim the range runs from a gain of about 0.063 at -24 dB to about
// 2.0 at 6 dB. The lower end stays well above silentTrimDb, so no setting within the range mutes
// the output.
constexpr float lowestOutputTrimDb = -24.0f;
constexpr float highestOutputTrimDb = 6.0f;
constexpr float defaultOutputTrimDb = -2.0f;
constexpr float outputTrimStepDb = 0.1f;
constexpr float strumTimeStepMilliseconds = 1.0f;
// The swing row shows percent while the snapshot holds a share; the row's range and its read
// function both convert with this.
constexpr float percentPerShare = 100.0f;

// "Off", then the patterns in their order: a saved index is the pattern's plus one.
std::vector<std::string> strumPatternNames()
{
    // "Off" takes index 0 and pushes each pattern up by one, which the Strum Pattern row's read
    // function takes off again.
    std::vector<std::string> names { "Off" };
    for (const auto& pattern : strumPatternDescriptions)
        names.emplace_back (pattern.name);
    return names;
}

// The source of the rig knobs' defaults and of their fallbacks for non-numbers, so a control with
// a broken value plays as a fresh one does.
constexpr RigSettings rigDefaults {};
constexpr float shortestDelayMilliseconds = 1.0f;
constexpr float longestDelayMilliseconds = 2000.0f;
constexpr float delayTimeStepMilliseconds = 1.0f;
constexpr float highestDelayFeedback = 0.95f; // keeps the repeats dying away
constexpr float shareStep = 0.01f;

// The synced delay's note values, as beats of the host's tempo.
struct DelayNote
{
    const char* name;
    // A beat is a quarter note: a dotted eighth is 0.5 * 1.5 = 0.75, and a quarter triplet is two
    // thirds.
    float beats;
};
// The parameter's value is an index into this array. A note inserted before others shifts the
// meaning of every later index, defaultDelayNote included.
constexpr DelayNote delayNotes[] {
    { "1/16", 0.25f }, { "1/8 triplet", 1.0f / 3.0f }, { "1/8", 0.5f }, { "1/8 dotted", 0.75f },  { "1/4 triplet", 2.0f / 3.0f },
    { "1/4", 1.0f },   { "1/4 dotted", 1.5f },         { "1/2", 2.0f }, { "1 bar of 4/4", 4.0f },
};
constexpr int defaultDelayNote = 3;
// Both comparisons together demand equality: entry 3 is "1/8 dotted" with 0.75 beats, and the
// build stops if the rig's own default and this index drift apart.
static_assert (delayNotes[defaultDelayNote].beats >= rigDefaults.delayBeats && delayNotes[defaultDelayNote].beats <= rigDefaults.delayBeats);

// A host can write a non-number into a parameter, and the framework stores it
// as it is; a pickup control holding one would turn every string into NaN and,
// through the DC blocker's memory, the output for good. It plays at its
// default, fully open, instead.
float playableControl (float rawValue) { return std::isnan (rawValue) ? fullyOpenControl : rawValue; }

// Splits at the middle: 0.5 is on and 0.49 off. A NaN fails the comparison and so reads as off.
bool isOn (float rawValue) { return rawValue >= 0.5f; }

// Takes the name of each description in order, so a choice's index is also the index of its
// description. The descriptions must therefore stand in the order of the values that the read
// functions produce.
template <typename Descriptions>
std::vector<std::string> namesOf (const Descriptions& descriptions)
{
    std::vector<std::string> names;
    for (const auto& description : descriptions)
        names.emplace_back (description.name);
    return names;
}

std::vector<std::string> pitchBendRangeNames()
{
    std::vector<std::string> names;
    // Name i belongs to entry i of pitchBendRangesSemitones, which the Pitch Bend Range row looks
    // up with the same index.
    for (int i = 0; i < (int)pitchBendRangesSemitones.size(); ++i)
        names.push_back (pitchBendRangeName (i));
    return names;
}

// The capo's fret is its index: "None", then frets 1 to 12.
std::vector<std::string> capoNames()
{
    // "None" stands at index 0 as fret 0, so the loop starts at 1 and no offset is needed when the
    // value is read.
    std::vector<std::string> names { "None" };
    for (int fret = 1; fret <= highestCapoFret; ++fret)
        names.push_back ("Fret " + std::to_string (fret));
    return names;
}

// A pickup knob reaches the snapshot twice: as played, and as set (a
// non-number included) for the sample gate.
template <float PickupControls::*control>
void readPickupKnob (float rawValue, ParameterSnapshot& into)
{
    // A NaN is replaced here, while the line below keeps the raw value. With a NaN coming in, the
    // played control is 10 and the one as set is still NaN.
    into.pickupControls.*control = playableControl (rawValue);
    into.pickupControlsAsSet.*control = rawValue;
}

// Makes a row from 0 to 10 that defaults to 10. The read parameter is a plain function pointer, as
// in the other builders, so a lambda passed to it must capture nothing; rigDefaults and the other
// namespace constants can still be used inside one.
ParameterRow knob (const char* id, const char* name, const char* description, void (*read) (float, ParameterSnapshot&))
{
    return { .id = id,
             .name = name,
             .kind = ParameterKind::real,
             .start = 0.0f,
             .end = fullyOpenControl,
             .step = knobStep,
             .defaultValue = fullyOpenControl,
             .choices = {},
             .unit = "",
             .description = description,
             .versionHint = firstVersionHint,
             .presetAgnostic = false,
             .read = read };
}

// Makes an on/off row that starts off. A switch that should start on needs its defaultValue
// changed afterwards, as appendRigRows does for the reverb.
ParameterRow toggle (const char* id, const char* name, const char* description, void (*read) (float, ParameterSnapshot&))
{
    return { .id = id,
             .name = name,
             .kind = ParameterKind::toggle,
             .start = 0.0f,
             .end = 1.0f,
             .step = 1.0f,
             .defaultValue = 0.0f,
             .choices = {},
             .unit = "",
             .description = description,
             .versionHint = firstVersionHint,
             .presetAgnostic = false,
             .read = read };
}

// Makes a row whose value is an index into its names. defaultIndex must lie within the list, since
// nothing here checks it, and the read function has to clamp to the same last index.
ParameterRow choice (const char* id,
                     const char* name,
                     std::vector<std::string> choices,
                     int defaultIndex,
                     const char* description,
                     bool presetAgnostic,
                     void (*read) (float, ParameterSnapshot&))
{
    // The size is taken while the names are still in place, before they are moved into the row.
    // Three names give an end of 2, so the range covers the indices 0, 1 and 2.
    const auto lastIndex = (float)choices.size() - 1.0f;
    return { .id = id,
             .name = name,
             .kind = ParameterKind::choice,
             .start = 0.0f,
             .end = lastIndex,
             .step = 1.0f,
             .defaultValue = (float)defaultIndex,
             .choices = std::move (choices),
             .unit = "",
             .description = description,
             .versionHint = firstVersionHint,
             .presetAgnostic = presetAgnostic,
             .read = read };
}

// A row added after the first release: hosts key its automation on the newer version.
ParameterRow addedIn0_3 (ParameterRow row)
{
    // The row came in by value, so only this copy changes before it is handed back.
    row.versionHint = versionHintOf0_3;
    return row;
}

// A host may write a non-number; the rig then plays that control at its
// default instead of turning its filters' memories into NaN for good.
float playable (float rawValue, float fallback) { return std::isfinite (rawValue) ? rawValue : fallback; }

std::vector<std::string> cabinetNames()
{
    std::vector<std::string> names;
    // The built-in cabinets take the indices from 0 to builtInCount - 1. "Off" is therefore
    // builtInCount and "User file" builtInCount + 1, whatever the number of built-in ones.
    for (int i = 0; i < Cabinet::builtInCount; ++i)
        names.emplace_back (Cabinet::builtInName (i));
    names.emplace_back ("Off");
    names.emplace_back ("User file");
    return names;
}

// Makes a row that starts at 0 and moves in steps of 0.01 up to highest. That end is 1 for the
// mixes and the reverb's controls but 0.95 for the delay's feedback.
ParameterRow share (const char* id, const char* name, float highest, float defaultValue, const char* description, void (*read) (float, ParameterSnapshot&))
{
    return { .id = id,
             .name = name,
             .kind = ParameterKind::real,
             .start = 0.0f,
             .end = highest,
             .step = shareStep,
             .defaultValue = defaultValue,
             .choices = {},
             .unit = "",
             .description = description,
             .versionHint = versionHintOf0_3,
             .presetAgnostic = false,
             .read = read };
}

// The amp rig's controls, added together in version 0.3. Tone knobs run 0 to
// 10 as on the amps; times are in milliseconds, feedback and mixes 0 to 1.
void appendRigRows (std::vector<ParameterRow>& rows)
{
    namespace id = ParameterIds;
    // Remembers where the rig's rows begin, so that the loop at the end leaves earlier rows alone.
    // An index stays valid when push_back moves the vector's storage; an iterator would not.
    const auto start = rows.size();
    // The master switch goes to rigOn in the snapshot itself, while the pedal, amp, delay and
    // reverb settings go into its rig member.
    rows.push_back (toggle (id::rig,
                            "Rig",
                            "the amp rig after the guitar: drive pedal, amp, cabinet, delay and reverb",
                            [] (float v, ParameterSnapshot& s) { s.rigOn = isOn (v); }));
    rows.push_back (toggle (id::driveOn, "Drive Pedal", "the drive pedal before the amp", [] (float v, ParameterSnapshot& s) { s.rig.driveOn = isOn (v); }));
    // knob sets the default to fully open, which the rig's knobs replace with their own. The
    // lambda may capture rows because it is only called within this function; the read functions
    // passed through it may not capture.
    auto rigKnob = [&rows] (const char* knobId, const char* name, float defaultValue, const char* description, void (*read) (float, ParameterSnapshot&))
    {
        auto row = knob (knobId, name, description, read);
        row.defaultValue = defaultValue;
        rows.push_back (std::move (row));
    };
    rigKnob (id::drive,
             "Drive",
             rigDefaults.drive,
             "how hard the drive pedal clips",
             [] (float v, ParameterSnapshot& s) { s.rig.drive = playable (v, rigDefaults.drive); });
    rigKnob (id::driveTone,
             "Drive Tone",
             rigDefaults.driveTone,
             "the drive pedal's tone control, 10 brightest",
             [] (float v, ParameterSnapshot& s) { s.rig.driveTone = playable (v, rigDefaults.driveTone); });
    rigKnob (id::driveLevel,
             "Drive Level",
             rigDefaults.driveLevel,
             "the drive pedal's output level",
             [] (float v, ParameterSnapshot& s) { s.rig.driveLevel = playable (v, rigDefaults.driveLevel); });
    // The names must stand in the order of the AmpVoicing values and number ampVoicingCount,
    // because the index is cast straight to the enum. A value of 1.2 rounds to 1 and gives the
    // second voicing.
    rows.push_back (choice (id::ampVoicing,
                            "Amp Voicing",
                            { "Tweed", "British", "American Clean" },
                            (int)rigDefaults.voicing,
                            "the amp's gain structure and tone stack",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.rig.voicing = (AmpVoicing)indexOf (v, ampVoicingCount - 1); }));
    rigKnob (
        id::ampGain, "Amp Gain", rigDefaults.gain, "the preamp's gain", [] (float v, ParameterSnapshot& s) { s.rig.gain = playable (v, rigDefaults.gain); });
    rigKnob (id::ampBass,
             "Amp Bass",
             rigDefaults.bass,
             "the tone stack's bass control",
             [] (float v, ParameterSnapshot& s) { s.rig.bass = playable (v, rigDefaults.bass); });
    rigKnob (id::ampMiddle,
             "Amp Middle",
             rigDefaults.middle,
             "the tone stack's middle control",
             [] (float v, ParameterSnapshot& s) { s.rig.middle = playable (v, rigDefaults.middle); });
    rigKnob (id::ampTreble,
             "Amp Treble",
             rigDefaults.treble,
             "the tone stack's treble control",
             [] (float v, ParameterSnapshot& s) { s.rig.treble = playable (v, rigDefaults.treble); });
    rigKnob (id::ampPresence,
             "Amp Presence",
             rigDefaults.presence,
             "the power amp's treble lift",
             [] (float v, ParameterSnapshot& s) { s.rig.presence = playable (v, rigDefaults.presence); });
    rigKnob (id::ampMaster,
             "Amp Master",
             rigDefaults.master,
             "the master volume into the power stage",
             [] (float v, ParameterSnapshot& s) { s.rig.master = playable (v, rigDefaults.master); });
    rows.push_back (
        toggle (id::ampBright, "Amp Bright", "the bright capacitor across the gain control", [] (float v, ParameterSnapshot& s) { s.rig.bright = isOn (v); }));
    // The last index is builtInCount + 1 because cabinetNames adds two entries after the built-in
    // ones. The choice goes to the snapshot's own cabinet field, not into the rig settings.
    rows.push_back (choice (id::cabinet,
                            "Cabinet",
                            cabinetNames(),
                            0,
                            "the speaker cabinet's impulse response; the user's file is chosen in the editor or the saved state",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.cabinet = indexOf (v, Cabinet::builtInCount + 1); }));
    rows.push_back (toggle (id::delayOn, "Delay", "the echo after the cabinet", [] (float v, ParameterSnapshot& s) { s.rig.delayOn = isOn (v); }));
    // Written out in full because the builders start their ranges at 0 and give no unit, while
    // this one starts at 1 ms.
    rows.push_back ({ .id = id::delayTime,
                      .name = "Delay Time",
                      .kind = ParameterKind::real,
                      .start = shortestDelayMilliseconds,
                      .end = longestDelayMilliseconds,
                      .step = delayTimeStepMilliseconds,
                      .defaultValue = rigDefaults.delayMs,
                      .choices = {},
                      .unit = "ms",
                      .description = "the time between repeats while the delay is not synced",
                      .versionHint = versionHintOf0_3,
                      .presetAgnostic = false,
                      .read = [] (float v, ParameterSnapshot& s) { s.rig.delayMs = playable (v, rigDefaults.delayMs); } });
    rows.push_back (toggle (
        id::delaySync, "Delay Sync", "the time between repeats follows the host's tempo", [] (float v, ParameterSnapshot& s) { s.rig.delaySync = isOn (v); }));
    // The names come from the same array as the beats, so an index picks a matching pair.
    std::vector<std::string> noteNames;
    for (const auto& note : delayNotes)
        noteNames.emplace_back (note.name);
    // The snapshot receives beats, not the index: a value of 3 gives 0.75 and the last index, 8,
    // gives 4. At 120 beats per minute, 0.75 beats last 375 ms.
    rows.push_back (choice (id::delayNote,
                            "Delay Note",
                            std::move (noteNames),
                            defaultDelayNote,
                            "the time between repeats while synced, as a note value",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.rig.delayBeats = delayNotes[indexOf (v, (int)std::size (delayNotes) - 1)].beats; }));
    rows.push_back (share (id::delayFeedback,
                           "Delay Feedback",
                           highestDelayFeedback,
                           rigDefaults.delayFeedback,
                           "how much of each repeat comes back",
                           [] (float v, ParameterSnapshot& s) { s.rig.delayFeedback = playable (v, rigDefaults.delayFeedback); }));
    rows.push_back (share (id::delayMix,
                           "Delay Mix",
                           1.0f,
                           rigDefaults.delayMix,
                           "the repeats' share of the sound",
                           [] (float v, ParameterSnapshot& s) { s.rig.delayMix = playable (v, rigDefaults.delayMix); }));
    // Held in a variable because toggle starts every switch off, and this one takes its default
    // from rigDefaults instead.
    auto reverbOn = toggle (id::reverbOn, "Reverb", "the room after the delay", [] (float v, ParameterSnapshot& s) { s.rig.reverbOn = isOn (v); });
    reverbOn.defaultValue = rigDefaults.reverbOn ? 1.0f : 0.0f;
    rows.push_back (std::move (reverbOn));
    rows.push_back (share (id::reverbSize,
                           "Reverb Size",
                           1.0f,
                           rigDefaults.reverbSize,
                           "how large the room is, and how long it rings",
                           [] (float v, ParameterSnapshot& s) { s.rig.reverbSize = playable (v, rigDefaults.reverbSize); }));
    rows.push_back (share (id::reverbDamping,
                           "Reverb Damping",
                           1.0f,
                           rigDefaults.reverbDamping,
                           "how quickly the room's treble dies",
                           [] (float v, ParameterSnapshot& s) { s.rig.reverbDamping = playable (v, rigDefaults.reverbDamping); }));
    rows.push_back (share (id::reverbMix,
                           "Reverb Mix",
                           1.0f,
                           rigDefaults.reverbMix,
                           "the room's share of the sound",
                           [] (float v, ParameterSnapshot& s) { s.rig.reverbMix = playable (v, rigDefaults.reverbMix); }));
    // The rows made by toggle, knob and choice still carry the first version's hint; this raises
    // them all at once. For the delay time and the share rows, which already have the newer hint,
    // it changes nothing.
    for (auto i = start; i < rows.size(); ++i)
        rows[i].versionHint = versionHintOf0_3;
}

// Lists the playing controls one by one and then lets appendRigRows add the rig. The position of a
// row is the parameterIndex that MidiMap works with, so a row inserted in the middle renumbers all
// that follow it.
std::vector<ParameterRow> makeTable()
{
    namespace id = ParameterIds;
    std::vector<ParameterRow> rows;
    // Pickup::bridge is used as the default index, so the descriptions must keep the order of the
    // Pickup values.
    rows.push_back (choice (id::pickup,
                            "Pickup",
                            namesOf (pickupDescriptions),
                            Pickup::bridge,
                            "the pickup the strings are heard through; keyswitches choose it too",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.pickup = indexOf (v, Pickup::count - 1); }));
    rows.push_back (choice (id::articulation,
                            "Articulation",
                            namesOf (articulationDescriptions),
                            Articulation::sustain,
                            "how new notes are played; keyswitches choose it too",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.articulation = indexOf (v, Articulation::count - 1); }));
    // readPickupKnob is instantiated once per control because a function pointer cannot carry
    // along which member it should write.
    rows.push_back (
        knob (id::bridgeVolume, "Bridge Volume", "the bridge pickup's volume control, 10 fully open", readPickupKnob<&PickupControls::bridgeVolume>));
    rows.push_back (knob (id::bridgeTone, "Bridge Tone", "the bridge pickup's tone control, 10 fully open", readPickupKnob<&PickupControls::bridgeTone>));
    rows.push_back (knob (id::neckVolume, "Neck Volume", "the neck pickup's volume control, 10 fully open", readPickupKnob<&PickupControls::neckVolume>));
    rows.push_back (knob (id::neckTone, "Neck Tone", "the neck pickup's tone control, 10 fully open", readPickupKnob<&PickupControls::neckTone>));
    rows.push_back ({ .id = id::output,
                      .name = "Output Trim",
                      .kind = ParameterKind::real,
                      .start = lowestOutputTrimDb,
                      .end = highestOutputTrimDb,
                      .step = outputTrimStepDb,
                      .defaultValue = defaultOutputTrimDb,
                      .choices = {},
                      .unit = "dB",
                      .description = "the gain applied after everything else",
                      .versionHint = firstVersionHint,
                      .presetAgnostic = false,
                      .read = [] (float v, ParameterSnapshot& s) { s.outputTrimDb = v; } });
    rows.push_back (toggle (id::autoSustain,
                            "Auto Sustain",
                            "a released key lets its string ring on instead of damping it",
                            [] (float v, ParameterSnapshot& s) { s.autoSustain = isOn (v); }));
    // The value is an index, but the snapshot gets the semitones it stands for. Clamping to the
    // array's last entry keeps the lookup inside the array for values beyond the row's range.
    rows.push_back (choice (id::pitchBendRange,
                            "Pitch Bend Range",
                            pitchBendRangeNames(),
                            defaultPitchBendRangeIndex,
                            "how far the pitch wheel bends at its ends",
                            true,
                            [] (float v, ParameterSnapshot& s)
                            { s.pitchBendRangeSemitones = (float)pitchBendRangesSemitones[(size_t)indexOf (v, (int)pitchBendRangesSemitones.size() - 1)]; }));
    rows.push_back (choice (id::midiMode,
                            "MIDI Mode",
                            namesOf (midiInputModeDescriptions),
                            MidiInputMode::keyboard,
                            "how MIDI channels map onto the strings",
                            true,
                            [] (float v, ParameterSnapshot& s) { s.midiMode = (MidiInputMode::Index)indexOf (v, MidiInputMode::count - 1); }));
    // The clamped index is cast to Tuning::Index, so the tuning descriptions have to follow the
    // order of that enum.
    rows.push_back (choice (id::tuning,
                            "Tuning",
                            namesOf (tuningDescriptions),
                            Tuning::standard,
                            "the open strings' notes",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.tuning = (Tuning::Index)indexOf (v, Tuning::count - 1); }));
    // Index and fret are the same number: 0 is no capo and 3 is the third fret. A value of 12.6
    // rounds to 13 and is clamped to the highest fret.
    rows.push_back (choice (id::capo,
                            "Capo",
                            capoNames(),
                            0,
                            "the fret the capo sits at; its index is the fret",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.capoFret = indexOf (v, highestCapoFret); }));
    rows.push_back (
        toggle (id::strum, "Strum", "held keys make a chord shape and the strum keys play it", [] (float v, ParameterSnapshot& s) { s.strumOn = isOn (v); }));
    rows.push_back ({ .id = id::strumTime,
                      .name = "Strum Time",
                      .kind = ParameterKind::real,
                      .start = shortestStrumMilliseconds,
                      .end = longestStrumMilliseconds,
                      .step = strumTimeStepMilliseconds,
                      .defaultValue = defaultStrumMilliseconds,
                      .choices = {},
                      .unit = "ms",
                      .description = "how long a gentle stroke takes across the struck strings",
                      .versionHint = firstVersionHint,
                      .presetAgnostic = false,
                      .read = [] (float v, ParameterSnapshot& s) { s.strumMilliseconds = v; } });
    // With two choices, isOn tells them apart: 0 gives asHeld and 1 gives guitarChord. A third
    // mode would need indexOf instead, since an index of 2 also counts as on. The braces copy the
    // names from first to last.
    rows.push_back (choice (id::voicing,
                            "Voicing",
                            { chordVoicingModeNames.begin(), chordVoicingModeNames.end() },
                            0,
                            "how a held chord goes onto the strings in strum mode",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.voicing = isOn (v) ? ChordVoicingMode::guitarChord : ChordVoicingMode::asHeld; }));
    auto placement = choice (id::placement,
                             "Placement",
                             { placementModeNames.begin(), placementModeNames.end() },
                             0,
                             "how notes find their strings: by each note's own cost, or as a fretting hand that shifts only when it must",
                             false,
                             [] (float v, ParameterSnapshot& s) { s.placement = isOn (v) ? PlacementMode::guitarist : PlacementMode::noteByNote; });
    // choice gives the first version's hint, so the row passes through addedIn0_3 on its way into
    // the table.
    rows.push_back (addedIn0_3 (std::move (placement)));
    auto programChange = toggle (id::programChange,
                                 "Program Change",
                                 "a MIDI program change selects the factory preset of its number (0 the first)",
                                 [] (float v, ParameterSnapshot& s) { s.programChangeSelectsPreset = isOn (v); });
    // toggle leaves this flag false. The row joins the pitch bend range, the MIDI mode and the
    // strum keys, which pass true to choice.
    programChange.presetAgnostic = true;
    rows.push_back (addedIn0_3 (std::move (programChange)));
    // The list has one entry more than there are patterns, so the last index is count itself, not
    // count - 1. Taking 1 off afterwards makes "Off" -1 and the first pattern 0; a non-number
    // reads as index 0 and so turns the pattern off.
    rows.push_back (addedIn0_3 (choice (id::strumPattern,
                                        "Strum Pattern",
                                        strumPatternNames(),
                                        0,
                                        "a rhythm the held chord plays in time with the song; Off: the strum keys play it",
                                        false,
                                        [] (float v, ParameterSnapshot& s) { s.pattern.pattern = indexOf (v, StrumPattern::count) - 1; })));
    // The range is the swing share times 100, and the read function divides by 100 again: 50
    // becomes 0.5 and 67 becomes 0.67. Changing only one side would put the snapshot out of step
    // with the row.
    rows.push_back ({ .id = id::strumSwing,
                      .name = "Strum Swing",
                      .kind = ParameterKind::real,
                      .start = (float)straightSwing * percentPerShare,
                      .end = (float)hardestSwing * percentPerShare,
                      .step = 1.0f,
                      .defaultValue = (float)straightSwing * percentPerShare,
                      .choices = {},
                      .unit = "%",
                      .description = "where a pattern's off-beats fall within their pair: 50 straight, 67 triplet swing",
                      .versionHint = versionHintOf0_3,
                      .presetAgnostic = false,
                      .read = [] (float v, ParameterSnapshot& s) { s.pattern.swing = (double)v / (double)percentPerShare; } });
    // The index is cast to PatternSpeed, so the names must follow the enum's values, starting at
    // 0.
    rows.push_back (
        addedIn0_3 (choice (id::strumPatternSpeed,
                            "Strum Pattern Speed",
                            { patternSpeedNames.begin(), patternSpeedNames.end() },
                            (int)PatternSpeed::normal,
                            "a pattern's steps at half, the written or twice the written rate",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.pattern.speed = (PatternSpeed)indexOf (v, (int)patternSpeedNames.size() - 1); })));
    // Index 0 waits for the next step and index 1 for the next beat; the default is written as the
    // enum value, which must agree with the order of the names.
    rows.push_back (
        addedIn0_3 (choice (id::strumChordChange,
                            "Strum Chord Change",
                            { chordChangeNames.begin(), chordChangeNames.end() },
                            (int)ChordChange::nextStep,
                            "when a pattern takes up a newly held chord: at its next step or its next beat",
                            false,
                            [] (float v, ParameterSnapshot& s) { s.pattern.chordChange = isOn (v) ? ChordChange::nextBeat : ChordChange::nextStep; })));
    // Index 0 must name the low range and index 1 the high one, because isOn alone decides between
    // them.
    rows.push_back (addedIn0_3 (choice (id::strumKeys,
                                        "Strum Keys",
                                        { strumKeysNames.begin(), strumKeysNames.end() },
                                        (int)StrumKeys::low,
                                        "where the strum keys lie: below the playing range (15-23) or above it (87-95)",
                                        true,
                                        [] (float v, ParameterSnapshot& s) { s.strumKeys = isOn (v) ? StrumKeys::high : StrumKeys::low; })));
    // Added last, so a new rig control at the end of appendRigRows leaves every existing row
    // number as it was.
    appendRigRows (rows);
    return rows;
}

// A stream writes up to six significant digits without trailing zeros, so 0.95 stays "0.95" where
// std::to_string would give "0.950000".
std::string numberText (float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace

// The static is filled on the first call, and the language makes that happen once even if several
// threads arrive together. That call allocates; later ones only return the reference. The table is
// const and lives until the program ends, so pointers to its rows stay valid.
const std::vector<ParameterRow>& parameterTable()
{
    static const std::vector<ParameterRow> table = makeTable();
    return table;
}

// Searches the rows from the first one for an exact, case-sensitive match. The result points into
// the shared table, so the caller must not delete it and has to expect nullptr for an unknown ID.
const ParameterRow* findParameterRow (std::string_view id)
{
    const auto& table = parameterTable();
    const auto found = std::find_if (table.begin(), table.end(), [id] (const ParameterRow& row) { return id == row.id; });
    return found != table.end() ? &*found : nullptr;
}

// Puts a row's accepted values into words, without its unit or step. A toggle has fixed text, a
// real row gives its ends, such as "-24 to 6" for the output trim, and a choice falls through to
// the loop.
std::string describeValues (const ParameterRow& row)
{
    if (row.kind == ParameterKind::toggle)
        return "0 off, 1 on";

    if (row.kind == ParameterKind::real)
        return numberText (row.start) + " to " + numberText (row.end);

    std::string text;
    // The comma goes in front of every entry but the first, so none trails at the end. The amp's
    // voicings come out as "0 Tweed, 1 British, 2 American Clean".
    for (size_t i = 0; i < row.choices.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string (i) + " " + row.choices[i];
    return text;
}

// Rounds to the nearest index, halves away from zero, and clamps to the range: with a last index
// of 2, 1.5 gives 2, 3 gives 2 and -1 gives 0. A NaN or an infinity gives 0 whatever the row's
// default is, and is tested first because rounding one has no defined result. lastIndex must not
// be negative, as std::clamp needs its bounds in order.
int indexOf (float rawValue, int lastIndex) { return std::isfinite (rawValue) ? std::clamp ((int)std::lround (rawValue), 0, lastIndex) : 0; }
} // namespace dunmere
