#include "engine/playing/Chord.h"

#include <algorithm>
#include <cstring>

namespace dunmere
{
namespace
{
constexpr int pitchClassCount = 12;

int pitchClassOf (int note) { return ((note % pitchClassCount) + pitchClassCount) % pitchClassCount; }

int maskOf (int root, const ChordQualityInfo& info, bool withFifth)
{
    auto mask = 0;
    for (int i = 0; i < info.intervalCount; ++i)
        if (withFifth || info.intervals[(size_t)i] != perfectFifth)
            mask |= 1 << pitchClassOf (root + info.intervals[(size_t)i]);
    return mask;
}

// The first quality, in table order, whose notes on this root are exactly the
// mask, the complete chord before one without its fifth; -1 if none.
int qualityMatching (int root, int mask)
{
    for (bool withFifth : { true, false })
        for (int q = 0; q < chordQualityCount; ++q)
        {
            const auto& info = chordQualities[(size_t)q];
            if (!withFifth && !info.fifthMayBeLeftOut)
                continue;
            if (maskOf (root, info, withFifth) == mask)
                return q;
        }
    return -1;
}

// Tries the preferred root first (the bass: a chord in root position), then
// every other pitch class of the mask from C up (an inversion).
Chord chordOnMask (int mask, int preferredRoot, int bass)
{
    if (const auto q = qualityMatching (preferredRoot, mask); q >= 0)
        return { preferredRoot, chordQualities[(size_t)q].quality, bass };

    for (int root = 0; root < pitchClassCount; ++root)
        if (root != preferredRoot && (mask & (1 << root)) != 0)
            if (const auto q = qualityMatching (root, mask); q >= 0)
                return { root, chordQualities[(size_t)q].quality, bass };
    return {};
}

bool isMinorFamily (ChordQuality quality)
{
    return quality == ChordQuality::minor || quality == ChordQuality::minorSeventh || quality == ChordQuality::diminished;
}

// The letters of the scale from C and the pitch class of each natural note.
constexpr std::array<char, 7> letters { 'C', 'D', 'E', 'F', 'G', 'A', 'B' };
constexpr std::array<int, 7> naturalPitchClasses { 0, 2, 4, 5, 7, 9, 11 };

// Letters a chord tone lies above its root, by its interval in semitones:
// a second, a third, a fourth, a fifth, a seventh.
constexpr std::array<int, 12> letterStepsOfInterval { 0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6 };

// A chord tone named from the root's letter, "G#" for the third of E; false
// when that would take a double sharp or flat.
using NoteName = std::array<char, 3>;

bool spellFromRoot (const char* rootName, int rootPitchClass, int pitchClass, NoteName& name)
{
    const auto rootLetter = (int)(std::find (letters.begin(), letters.end(), rootName[0]) - letters.begin());
    const auto interval = pitchClassOf (pitchClass - rootPitchClass);
    const auto letter = (rootLetter + letterStepsOfInterval[(size_t)interval]) % 7;
    const auto offset = pitchClassOf (pitchClass - naturalPitchClasses[(size_t)letter] + 1) - 1; // -1, 0 or +1 when spellable
    if (offset < -1 || offset > 1)
        return false;
    name = { letters[(size_t)letter], offset == 1 ? '#' : offset == -1 ? 'b' : '\0' };
    return true;
}

void append (ChordNameText& text, size_t& length, const char* part)
{
    for (; *part != '\0' && length + 1 < text.size(); ++part)
        text[length++] = *part;
    text[length] = '\0';
}
} // namespace

const ChordQualityInfo& chordQualityInfo (ChordQuality quality) { return chordQualities[std::min ((size_t)quality, chordQualities.size() - 1)]; }

Chord::Chord (int rootPitchClass, ChordQuality chordQuality, int bassPitchClass) :
    root (pitchClassOf (rootPitchClass)),
    kind (chordQuality),
    bass (pitchClassOf (bassPitchClass))
{
}

Chord Chord::recognise (const int* notes, int count)
{
    if (notes == nullptr || count <= 0)
        return {};

    auto mask = 0;
    const auto lowest = *std::min_element (notes, notes + count);
    const auto bass = pitchClassOf (lowest);
    auto lowestAboveBass = -1; // the lowest note of another pitch class
    for (int i = 0; i < count; ++i)
    {
        mask |= 1 << pitchClassOf (notes[i]);
        if (pitchClassOf (notes[i]) != bass && (lowestAboveBass < 0 || notes[i] < lowestAboveBass))
            lowestAboveBass = notes[i];
    }

    if (const auto chord = chordOnMask (mask, bass, bass); chord.isChord())
        return chord;

    // A bass outside the chord above it: that chord, over the bass.
    if (lowestAboveBass >= 0)
        return chordOnMask (mask & ~(1 << bass), pitchClassOf (lowestAboveBass), bass);
    return {};
}

int Chord::pitchClassMask() const
{
    if (!isChord())
        return 0;
    return maskOf (root, chordQualityInfo (kind), true) | (1 << bass);
}

bool Chord::isChordTone (int pitchClass) const { return (pitchClassMask() & (1 << pitchClassOf (pitchClass))) != 0; }

ChordNameText Chord::name() const
{
    ChordNameText text {};
    if (!isChord())
        return text;

    size_t length = 0;
    const auto* rootName = (isMinorFamily (kind) ? minorRootNames : pitchClassNames)[(size_t)root];
    append (text, length, rootName);
    append (text, length, chordQualityInfo (kind).suffix);
    if (hasSlashBass())
    {
        append (text, length, "/");
        NoteName bassName;
        const auto isChordTone = (maskOf (root, chordQualityInfo (kind), true) & (1 << bass)) != 0;
        if (isChordTone && spellFromRoot (rootName, root, bass, bassName))
            append (text, length, bassName.data());
        else
            append (text, length, pitchClassNames[(size_t)bass]);
    }
    return text;
}

int Chord::packed() const
{
    if (!isChord())
        return packedNoChord;
    return root | (bass << 4) | ((int)kind << 8);
}

Chord Chord::unpacked (int packedChord)
{
    if (packedChord < 0)
        return {};
    const auto quality = std::min ((packedChord >> 8) & 0xff, chordQualityCount - 1);
    return { packedChord & 0xf, (ChordQuality)quality, (packedChord >> 4) & 0xf };
}
} // namespace dunmere
