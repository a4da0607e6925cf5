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
inline constexpr const char* output = "output";
inline constexpr const char* autoSustain = "auto_sustain";
inline constexpr const char* pitchBendRange = "pitch_bend_range";
inline constexpr const char* midiMode = "midi_mode";
inline constexpr const char* tuning = "tuning";
inline constexpr const char* capo = "capo";
inline constexpr const char* strum = "strum";
inline constexpr const char* strumTime = "strum_time";
inline constexpr const char* voicing = "voicing";
inline constexpr const char* placement = "placement";
inline constexpr const char* programChange = "program_change";
inline constexpr const char* strumPattern = "strum_pattern";
inline constexpr const char* strumSwing = "strum_swing";
inline constexpr const char* strumPatternSpeed = "strum_pattern_speed";
inline constexpr const char* strumChordChange = "strum_chord_change";
inline constexpr const char* strumKeys = "strum_keys";
} // namespace ParameterIds
} // namespace dunmere
