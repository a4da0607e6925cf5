#pragma once

#include <array>
#include <cstdint>

namespace dunmere
{
// Chord qualities a held chord is recognised as, in the order recognition
// tries them when one set of pitch classes could be named more than one way.
enum class ChordQuality : uint8_t
{
    major,
    minor,
    dominantSeventh,
    majorSeventh,
    minorSeventh,
    suspendedSecond,
    suspendedFourth,
    diminished,
    augmented,
    addedNinth,
    power
};

struct ChordQualityInfo
{
    ChordQuality quality;
    const char* suffix;              // after the root's name: "m" in "Am"
    std::array<int8_t, 4> intervals; // semitones above the root, the root first
    int8_t intervalCount;
    bool fifthMayBeLeftOut; // a guitarist often drops the fifth of a four-note chord
};

inline constexpr int chordQualityCount = 11;
inline constexpr int perfectFifth = 7;

inline constexpr std::array<ChordQualityInfo, chordQualityCount> chordQualities { {
    { ChordQuality::major, "", { 0, 4, 7, 0 }, 3, false },
    { ChordQuality::minor, "m", { 0, 3, 7, 0 }, 3, false },
    { ChordQuality::dominantSeventh, "7", { 0, 4, 7, 10 }, 4, true },
    { ChordQuality::majorSeventh, "maj7", { 0, 4, 7, 11 }, 4, true },
    { ChordQuality::minorSeventh, "m7", { 0, 3, 7, 10 }, 4, true },
    { ChordQuality::suspendedSecond, "sus2", { 0, 2, 7, 0 }, 3, false },
    { ChordQuality::suspendedFourth, "sus4", { 0, 5, 7, 0 }, 3, false },
    { ChordQuality::diminished, "dim", { 0, 3, 6, 0 }, 3, false },
    { ChordQuality::augmented, "aug", { 0, 4, 8, 0 }, 3, false },
    { ChordQuality::addedNinth, "add9", { 0, 2, 4, 7 }, 4, true },
    { ChordQuality::power, "5", { 0, 7, 0, 0 }, 2, false },
} };

const ChordQualityInfo& chordQualityInfo (ChordQuality quality);

// Pitch-class names as a guitarist spells chord roots: sharps for C#, F#,
// flats for Eb, Ab, Bb; a minor chord on the pitch class of Ab is G#m, as
// in E major, where it lives. A slash bass that is a chord tone is spelled
// from the root's letter (E/G#, Ab/C, Cm/Eb).
inline constexpr std::array<const char*, 12> pitchClassNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
inline constexpr std::array<const char*, 12> minorRootNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };

// Text of a chord name, "Am7" or "Cadd9/E"; long enough for the longest.
using ChordNameText = std::array<char, 16>;

// A chord as root, quality and bass, all as pitch classes (0 = C).
class Chord
{
public:
    // No chord: fewer than two pitch classes, or a set no quality names.
    Chord() = default;
    Chord (int rootPitchClass, ChordQuality chordQuality, int bassPitchClass);

    // Names the notes held (MIDI numbers, any order); the lowest is the bass.
    static Chord recognise (const int* notes, int count);

    bool isChord() const { return root >= 0; }
    int rootPitchClass() const { return root; }
    int bassPitchClass() const { return bass; }
    ChordQuality quality() const { return kind; }
    bool hasSlashBass() const { return isChord() && bass != root; }

    // Bit p set for every pitch class p of the chord, the bass included.
    int pitchClassMask() const;
    bool isChordTone (int pitchClass) const;

    ChordNameText name() const; // empty text for no chord

    // One int for the atomics that carry the chord to the editor.
    int packed() const;
    static Chord unpacked (int packedChord);
    static constexpr int packedNoChord = -1;

    bool operator== (const Chord&) const = default;

private:
    int root = -1;
    ChordQuality kind = ChordQuality::major;
    int bass = -1;
};
} // namespace dunmere
