/*
 * Gives every parameter one constant for its text ID and lists those of the amp rig in their own
 * array. The parameter table takes its rows' IDs from these constants, and findParameterRow
 * compares the text, returning the first match. Two constants must therefore never hold the same
 * text, or the later row could not be found.
 */
#pragma once

namespace dunmere
{
// Parameter IDs, shared by the processor, the editor and the tools.
namespace ParameterIds
{
inline constexpr const char* pickup = "pickup";
inline constexpr const char* articulation = "articulation";
inline constexpr const char* bridgeVolume = "bridge_volume";
inline constexpr const char* bridgeTone = "bridge_tone";
inline constexpr const char* neckVolume = "neck_volume";
inline constexpr const char* neckTone = "neck_tone";
// The trim in decibels, not an on/off switch or a share.
inline constexpr const char* output = "output";
inline constexpr const char* autoSustain = "auto_sustain";
inline constexpr const char* pitchBendRange = "pitch_bend_range";
inline constexpr const char* midiMode = "midi_mode";
inline constexpr const char* tuning = "tuning";
inline constexpr const char* capo = "capo";
inline constexpr const char* strum = "strum";
inline constexpr const char* strumTime = "strum_time";
// How a held chord goes onto the strings; the amp's voicing has its own ID, ampVoicing.
inline constexpr const char* voicing = "voicing";
inline constexpr const char* placement = "placement";
inline constexpr const char* programChange = "program_change";
inline constexpr const char* strumPattern = "strum_pattern";
inline constexpr const char* strumSwing = "strum_swing";
inline constexpr const char* strumPatternSpeed = "strum_pattern_speed";
inline constexpr const char* strumChordChange = "strum_chord_change";
inline constexpr const char* strumKeys = "strum_keys";
// From here down the constants stand in the same order as rigControls and as the rows
// appendRigRows adds. A new rig control needs an entry in all three places.
inline constexpr const char* rig = "rig";
inline constexpr const char* driveOn = "drive_on";
inline constexpr const char* drive = "drive";
inline constexpr const char* driveTone = "drive_tone";
inline constexpr const char* driveLevel = "drive_level";
inline constexpr const char* ampVoicing = "amp_voicing";
inline constexpr const char* ampGain = "amp_gain";
inline constexpr const char* ampBass = "amp_bass";
inline constexpr const char* ampMiddle = "amp_middle";
inline constexpr const char* ampTreble = "amp_treble";
inline constexpr const char* ampPresence = "amp_presence";
inline constexpr const char* ampMaster = "amp_master";
inline constexpr const char* ampBright = "amp_bright";
// The text is "cab" although the constant is cabinet, so code that spells the ID out instead of
// using the constant finds no row.
inline constexpr const char* cabinet = "cab";
inline constexpr const char* delayOn = "delay_on";
inline constexpr const char* delayTime = "delay_time";
// Decides which of its neighbours sets the repeats: delayTime while off, delayNote while on.
inline constexpr const char* delaySync = "delay_sync";
inline constexpr const char* delayNote = "delay_note";
inline constexpr const char* delayFeedback = "delay_feedback";
inline constexpr const char* delayMix = "delay_mix";
inline constexpr const char* reverbOn = "reverb_on";
inline constexpr const char* reverbSize = "reverb_size";
inline constexpr const char* reverbDamping = "reverb_damping";
inline constexpr const char* reverbMix = "reverb_mix";

// The amp rig's controls, the master switch first: what the rig's page shows
// and what re-amping reads.
inline constexpr const char* rigControls[] { rig,       driveOn,   drive,         driveTone, driveLevel, ampVoicing, ampGain,       ampBass,
                                             ampMiddle, ampTreble, ampPresence,   ampMaster, ampBright,  cabinet,    delayOn,       delayTime,
                                             delaySync, delayNote, delayFeedback, delayMix,  reverbOn,   reverbSize, reverbDamping, reverbMix };
} // namespace ParameterIds
} // namespace dunmere
