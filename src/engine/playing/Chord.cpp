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
    append (text, length, pitchClassNames[(size_t)root]);
    append (text, length, chordQualityInfo (kind).suffix);
    if (hasSlashBass())
    {
        append (text, length, "/");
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
