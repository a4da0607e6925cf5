/*
 * Turns MIDI note numbers and table indices into display text, with withKeyName naming its notes
 * through keyName so that both agree on octave numbers.
 */
#include "engine/Vocabulary.h"

namespace dunmere
{
namespace
{
constexpr const char* pitchClassNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr int notesPerOctave = 12;
constexpr int middleC = 60;
constexpr const char* keyPlaceholder = "{key}";
} // namespace

std::string keyName (int note)
{
    const auto pitchClass = ((note % notesPerOctave) + notesPerOctave) % notesPerOctave;
    // With the pitch class taken off first the division is exact, also below middle C: note 42
    // gives (42 - 6 - 60) / 12 + 3 = 1, so "F#1".
    const auto octave = (note - pitchClass - middleC) / notesPerOctave + keyswitchOctaveForMiddleC;
    return std::string (pitchClassNames[pitchClass]) + std::to_string (octave);
}

std::string withKeyName (const char* text, int note)
{
    std::string result (text);
    const std::string placeholder (keyPlaceholder);
    for (auto at = result.find (placeholder); at != std::string::npos; at = result.find (placeholder, at))
    {
        const auto name = keyName (note);
        result.replace (at, placeholder.size(), name);
        // The search resumes behind the inserted name, so replaced text is not scanned again.
        at += name.size();
    }
    return result;
}

std::string pitchBendRangeName (int index)
{
    // The index is not checked: it must be 0 to 6.
    const auto semitones = pitchBendRangesSemitones[(std::size_t)index];
    return "+/- " + std::to_string (semitones) + (semitones == 1 ? " semitone" : " semitones");
}
} // namespace dunmere
