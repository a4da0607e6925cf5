#include "engine/playing/GuitarChordVoicing.h"

#include <algorithm>
#include <cstdlib>

namespace dunmere
{
namespace
{
constexpr int pitchClassCount = 12;

// What makes one shape better than another, in comparable units.
constexpr float unstruckStringCost = 0.6f; // a fuller chord sounds more like a strum
constexpr float fingerCost = 0.25f;        // fewer fingers: an easier, more open shape
constexpr float barreCost = 0.1f;          // a barre is one finger, but a tiring one
constexpr float leftOutFifthCost = 0.3f;
constexpr float handMoveCostPerFret = 0.3f;        // stay near the previous chord
constexpr float tripledNoteCost = 0.3f;            // per sounding beyond two of one pitch class
constexpr float positionHeightCostPerFret = 0.01f; // between equals, the lower position
constexpr float stretchCostPerFret = 0.2f;         // between the lowest and highest fretted note
// Open strings belong to shapes in the first frets; the further up the
// fingers reach, the more an open string among them costs.
constexpr float openStringCostPerFretAboveFirstPosition = 0.15f;
constexpr int firstPositionHighestFret = 2;

int pitchClassOf (int note) { return ((note % pitchClassCount) + pitchClassCount) % pitchClassCount; }

struct Shape
{
    ShapeFrets frets {}; // unstruckFret where a string is not struck
};

struct Search
{
    const Chord& chord;
    const OpenStringNotes& openNotes;
    int previousPosition;

    int chordMask = 0;
    int requiredMask = 0;
    int fifthPitchClass = -1;

    Shape shape {};
    Shape best {};
    float bestCost = 1e9f;

    int noteAt (int s) const { return openNotes[(size_t)s] + shape.frets[(size_t)s]; }

    void evaluate (int bassString, int topString)
    {
        auto present = 0;
        std::array<int, pitchClassCount> sounding {};
        for (int s = bassString; s <= topString; ++s)
        {
            const auto pc = pitchClassOf (noteAt (s));
            present |= 1 << pc;
            ++sounding[(size_t)pc];
            if (noteAt (s) < noteAt (bassString))
                return; // the bass must be the lowest note
        }
        if ((present & requiredMask) != requiredMask)
            return;

        const auto fingering = fingeringOf (shape.frets);
        if (fingering.fingers > fretFingers)
            return;
        const auto fingers = fingering.fingers;
        const auto barre = fingering.barre;

        auto position = 0, highest = 0;
        for (auto f : shape.frets)
            if (f > 0)
            {
                position = position == 0 ? f : std::min (position, f);
                highest = std::max (highest, f);
            }

        auto openStrings = 0;
        for (int s = bassString; s <= topString; ++s)
            openStrings += shape.frets[(size_t)s] == 0 ? 1 : 0;

        auto cost = (float)(stringCount - (topString - bassString + 1)) * unstruckStringCost;
        cost += (float)(openStrings * std::max (0, highest - firstPositionHighestFret)) * openStringCostPerFretAboveFirstPosition;
        cost += (float)fingers * fingerCost + (barre ? barreCost : 0.0f) + (float)(highest - position) * stretchCostPerFret;
        cost += (float)std::abs (position - previousPosition) * handMoveCostPerFret + (float)position * positionHeightCostPerFret;
        if (fifthPitchClass >= 0 && (present & (1 << fifthPitchClass)) == 0)
            cost += leftOutFifthCost;
        for (auto count : sounding)
            if (count > 2)
                cost += (float)(count - 2) * tripledNoteCost;

        if (cost < bestCost)
        {
            bestCost = cost;
            best = shape;
        }
    }

    void place (int s, int bassString, int topString, int lowFret, int highFret)
    {
        if (s > topString)
        {
            evaluate (bassString, topString);
            return;
        }

        for (int fret = 0; fret <= highestChordFret; ++fret)
        {
            const auto note = openNotes[(size_t)s] + fret;
            if ((chordMask & (1 << pitchClassOf (note))) == 0 || fret > fretCount)
                continue;
            if (s == bassString && pitchClassOf (note) != chord.bassPitchClass())
                continue;

            FretSpan span { lowFret, highFret };
            if (!span.widenTo (fret, guitarChordFretSpan))
                continue;
            shape.frets[(size_t)s] = fret;
            place (s + 1, bassString, topString, span.lowest, span.highest);
        }
        shape.frets[(size_t)s] = unstruckFret;
    }
};

// The grips, as the open chord of each shape has them (low string first);
// moved up the neck, the nut's place is taken by a barre.
enum class GripForm : uint8_t
{
    eShape, // root on the low E string
    aShape, // root on the A string
    dShape, // root on the D string
    cShape, // root on the A string, the hand stretched towards the nut
    gShape  // root on the low E string, the widest of them
};

struct Grip
{
    ChordQuality quality;
    GripForm form;
    ShapeFrets frets;
};

constexpr int x = unstruckFret;
constexpr std::array<Grip, 39> grips { {
    { ChordQuality::major, GripForm::eShape, { 0, 2, 2, 1, 0, 0 } },           { ChordQuality::major, GripForm::aShape, { x, 0, 2, 2, 2, 0 } },
    { ChordQuality::major, GripForm::dShape, { x, x, 0, 2, 3, 2 } },           { ChordQuality::major, GripForm::cShape, { x, 3, 2, 0, 1, 0 } },
    { ChordQuality::major, GripForm::gShape, { 3, 2, 0, 0, 0, 3 } },           { ChordQuality::minor, GripForm::eShape, { 0, 2, 2, 0, 0, 0 } },
    { ChordQuality::minor, GripForm::aShape, { x, 0, 2, 2, 1, 0 } },           { ChordQuality::minor, GripForm::dShape, { x, x, 0, 2, 3, 1 } },
    { ChordQuality::dominantSeventh, GripForm::eShape, { 0, 2, 0, 1, 0, 0 } }, { ChordQuality::dominantSeventh, GripForm::aShape, { x, 0, 2, 0, 2, 0 } },
    { ChordQuality::dominantSeventh, GripForm::dShape, { x, x, 0, 2, 1, 2 } }, { ChordQuality::dominantSeventh, GripForm::cShape, { x, 3, 2, 3, 1, 0 } },
    { ChordQuality::dominantSeventh, GripForm::gShape, { 3, 2, 0, 0, 0, 1 } }, { ChordQuality::majorSeventh, GripForm::eShape, { 0, 2, 1, 1, 0, 0 } },
    { ChordQuality::majorSeventh, GripForm::aShape, { x, 0, 2, 1, 2, 0 } },    { ChordQuality::majorSeventh, GripForm::dShape, { x, x, 0, 2, 2, 2 } },
    { ChordQuality::majorSeventh, GripForm::dShape, { x, x, 3, 2, 1, 0 } }, // the open F major seventh
    { ChordQuality::majorSeventh, GripForm::cShape, { x, 3, 2, 0, 0, 0 } },    { ChordQuality::majorSeventh, GripForm::gShape, { 3, 2, 0, 0, 0, 2 } },
    { ChordQuality::minorSeventh, GripForm::eShape, { 0, 2, 0, 0, 0, 0 } },    { ChordQuality::minorSeventh, GripForm::aShape, { x, 0, 2, 0, 1, 0 } },
    { ChordQuality::minorSeventh, GripForm::dShape, { x, x, 0, 2, 1, 1 } },    { ChordQuality::suspendedSecond, GripForm::aShape, { x, 0, 2, 2, 0, 0 } },
    { ChordQuality::suspendedSecond, GripForm::dShape, { x, x, 0, 2, 3, 0 } }, { ChordQuality::suspendedFourth, GripForm::eShape, { 0, 2, 2, 2, 0, 0 } },
    { ChordQuality::suspendedFourth, GripForm::aShape, { x, 0, 2, 2, 3, 0 } }, { ChordQuality::suspendedFourth, GripForm::dShape, { x, x, 0, 2, 3, 3 } },
    { ChordQuality::suspendedFourth, GripForm::cShape, { x, 3, 3, 0, 1, 1 } }, { ChordQuality::diminished, GripForm::eShape, { 0, 1, 2, 0, x, x } },
    { ChordQuality::diminished, GripForm::aShape, { x, 0, 1, 2, 1, x } },      { ChordQuality::diminished, GripForm::dShape, { x, x, 0, 1, 3, 1 } },
    { ChordQuality::augmented, GripForm::eShape, { 0, 3, 2, 1, 1, 0 } },       { ChordQuality::augmented, GripForm::aShape, { x, 0, 3, 2, 2, 1 } },
    { ChordQuality::augmented, GripForm::dShape, { x, x, 0, 3, 3, 2 } },       { ChordQuality::augmented, GripForm::cShape, { x, 3, 2, 1, 1, x } },
    { ChordQuality::addedNinth, GripForm::eShape, { 0, 2, 2, 1, 0, 2 } },      { ChordQuality::addedNinth, GripForm::aShape, { x, 0, 2, 4, 2, 0 } },
    { ChordQuality::addedNinth, GripForm::cShape, { x, 3, 2, 0, 3, 0 } },      { ChordQuality::addedNinth, GripForm::gShape, { 3, 2, 0, 2, 0, 3 } },
} };

// How much harder a grip is than an open chord, once it is moved up the neck.
float formCost (GripForm form)
{
    switch (form)
    {
    case GripForm::eShape:
    case GripForm::aShape:
        return 0.4f;
    case GripForm::dShape:
        return 0.6f;
    case GripForm::cShape:
    case GripForm::gShape:
        return 1.2f;
    }
    return 1.2f;
}

constexpr float gripUnstruckStringCost = 0.15f;
constexpr float gripBarreCost = 0.1f;

// The intervals between neighbouring open strings of a standard guitar,
// which every grip assumes.
constexpr std::array<int, stringCount - 1> standardStringIntervals { 5, 5, 5, 4, 5 };

bool isStandardTuned (const OpenStringNotes& openNotes)
{
    for (int s = 0; s + 1 < stringCount; ++s)
        if (openNotes[(size_t)s + 1] - openNotes[(size_t)s] != standardStringIntervals[(size_t)s])
            return false;
    return true;
}

struct ChordTones
{
    int chordMask = 0;    // every pitch class that may sound
    int requiredMask = 0; // every one that must
    int bass = 0;
};

ChordTones tonesOf (const Chord& chord)
{
    ChordTones tones { chord.pitchClassMask(), chord.pitchClassMask(), chord.bassPitchClass() };
    const auto& info = chordQualityInfo (chord.quality());
    for (int i = 0; i < info.intervalCount; ++i)
        if (info.intervals[(size_t)i] == perfectFifth && info.fifthMayBeLeftOut)
            tones.requiredMask &= ~(1 << pitchClassOf (chord.rootPitchClass() + perfectFifth));
    tones.requiredMask |= 1 << tones.bass;
    return tones;
}

struct ShapeChoice
{
    ShapeFrets frets { x, x, x, x, x, x };
    float cost = 1e9f;
};

// A shape a hand holds: four frets, four fingers, the bass the lowest note,
// every required tone and nothing else; its cost from how hard its grip is,
// how far the hand moves and how many strings stay silent.
void consider (const ShapeFrets& frets, float gripCost, const ChordTones& tones, const OpenStringNotes& openNotes, int previousPosition, ShapeChoice& best)
{
    auto present = 0, struck = 0, lowestNote = -1, bassNote = -1, position = 0, highest = 0;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto f = frets[(size_t)s];
        if (f == x)
            continue;
        if (f < 0 || f > highestChordFret)
            return;
        const auto note = openNotes[(size_t)s] + f;
        if ((tones.chordMask & (1 << pitchClassOf (note))) == 0)
            return;
        present |= 1 << pitchClassOf (note);
        bassNote = bassNote < 0 ? note : bassNote;
        lowestNote = lowestNote < 0 ? note : std::min (lowestNote, note);
        ++struck;
        if (f > 0)
        {
            position = position == 0 ? f : std::min (position, f);
            highest = std::max (highest, f);
        }
    }
    if (struck < fewestChordStrings || (present & tones.requiredMask) != tones.requiredMask || lowestNote != bassNote ||
        pitchClassOf (bassNote) != tones.bass || highest - position > guitarChordFretSpan)
        return;

    const auto fingering = fingeringOf (frets);
    if (fingering.fingers > fretFingers)
        return;

    auto cost = gripCost + (fingering.barre ? gripBarreCost : 0.0f) + (float)(stringCount - struck) * gripUnstruckStringCost;
    cost += (float)std::abs (position - previousPosition) * handMoveCostPerFret + (float)position * positionHeightCostPerFret;
    if (cost < best.cost)
        best = { frets, cost };
}

// Every grip of the chord's quality at every place on the neck where its
// root is the chord's, with the slash bass taken from the grip or added below.
ShapeChoice chooseGrip (const Chord& chord, const OpenStringNotes& openNotes, int previousPosition)
{
    const auto tones = tonesOf (chord);
    ShapeChoice best;
    for (const auto& grip : grips)
    {
        if (grip.quality != chord.quality())
            continue;
        auto rootString = 0;
        while (grip.frets[(size_t)rootString] == x)
            ++rootString;
        const auto openRoot = openNotes[(size_t)rootString] + grip.frets[(size_t)rootString];

        for (auto barre = pitchClassOf (chord.rootPitchClass() - openRoot); barre <= highestChordFret; barre += pitchClassCount)
        {
            ShapeFrets frets = grip.frets;
            for (auto& f : frets)
                f = f == x ? x : f + barre;
            const auto cost = barre == 0 ? 0.0f : formCost (grip.form);

            if (tones.bass == chord.rootPitchClass())
            {
                consider (frets, cost, tones, openNotes, previousPosition, best);
                continue;
            }

            // The bass from the grip: the strings below it left silent.
            for (int s = rootString; s < stringCount; ++s)
                if (pitchClassOf (openNotes[(size_t)s] + frets[(size_t)s]) == tones.bass && frets[(size_t)s] != x)
                {
                    auto upper = frets;
                    for (int below = 0; below < s; ++below)
                        upper[(size_t)below] = x;
                    consider (upper, cost, tones, openNotes, previousPosition, best);
                    break;
                }

            // Or added on the string below the grip.
            if (rootString > 0)
                for (int f = 0; f <= highestChordFret; ++f)
                    if (pitchClassOf (openNotes[(size_t)rootString - 1] + f) == tones.bass)
                    {
                        auto withBass = frets;
                        withBass[(size_t)rootString - 1] = f;
                        consider (withBass, cost, tones, openNotes, previousPosition, best);
                    }
        }
    }
    return best;
}

// Root, fifth and octave on three neighbouring strings; the root is the held
// bass note itself when one is given and some string reaches it.
ShapeChoice choosePowerChord (const Chord& chord, const OpenStringNotes& openNotes, int previousPosition, int heldBassNote)
{
    ShapeChoice best;
    for (int s = 0; s + 2 < stringCount; ++s)
        for (int f = 0; f <= highestChordFret; ++f)
        {
            const auto root = openNotes[(size_t)s] + f;
            if (pitchClassOf (root) != chord.rootPitchClass() || (heldBassNote >= 0 && root != heldBassNote))
                continue;
            ShapeFrets frets { x, x, x, x, x, x };
            frets[(size_t)s] = f;
            frets[(size_t)s + 1] = root + perfectFifth - openNotes[(size_t)s + 1];
            frets[(size_t)s + 2] = root + pitchClassCount - openNotes[(size_t)s + 2];

            auto position = 0, highest = 0;
            auto holdable = true;
            for (auto fret : frets)
            {
                if (fret == x)
                    continue;
                holdable = holdable && fret >= 0 && fret <= highestChordFret;
                if (fret > 0)
                {
                    position = position == 0 ? fret : std::min (position, fret);
                    highest = std::max (highest, fret);
                }
            }
            if (!holdable || highest - position > guitarChordFretSpan || fingeringOf (frets).fingers > fretFingers)
                continue;

            const auto cost = (float)std::abs (position - previousPosition) * handMoveCostPerFret + (float)position * positionHeightCostPerFret +
                              (float)s * positionHeightCostPerFret;
            if (cost < best.cost)
                best = { frets, cost };
        }
    if (best.cost >= 1e9f && heldBassNote >= 0)
        return choosePowerChord (chord, openNotes, previousPosition, -1);
    return best;
}

ChordVoicing voicingOf (const ShapeFrets& frets, const OpenStringNotes& openNotes)
{
    ChordVoicing voicing;
    for (int s = 0; s < stringCount; ++s)
        if (frets[(size_t)s] != x)
            voicing.setNote (s, openNotes[(size_t)s] + frets[(size_t)s]);
    return voicing;
}

// The shapes a free search over neighbouring strings finds.
ChordVoicing searchShape (const Chord& chord, const OpenStringNotes& openNotes, int previousPosition)
{
    Search search { chord, openNotes, previousPosition };
    const auto tones = tonesOf (chord);
    search.chordMask = tones.chordMask;
    search.requiredMask = tones.requiredMask;
    if (chordQualityInfo (chord.quality()).fifthMayBeLeftOut)
        search.fifthPitchClass = pitchClassOf (chord.rootPitchClass() + perfectFifth);

    search.shape.frets.fill (unstruckFret);
    search.best.frets.fill (unstruckFret);
    // A power chord is its root and fifth: three strings are as full as it gets on some roots.
    const auto fewestStrings = chord.quality() == ChordQuality::power ? fewestPowerChordStrings : fewestChordStrings;
    for (int bassString = 0; bassString <= stringCount - fewestStrings; ++bassString)
        for (int topString = bassString + fewestStrings - 1; topString < stringCount; ++topString)
            search.place (bassString, bassString, topString, fretCount + 1, 0);
    return voicingOf (search.best.frets, openNotes);
}
} // namespace

ChordVoicing voiceGuitarChord (const Chord& chord, const OpenStringNotes& openNotes, int previousHandPosition, int heldBassNote)
{
    if (!chord.isChord())
        return {};

    const auto previous = std::max (0, previousHandPosition);
    if (chord.quality() == ChordQuality::power && chord.bassPitchClass() == chord.rootPitchClass())
        if (const auto power = choosePowerChord (chord, openNotes, previous, heldBassNote); power.cost < 1e9f)
            return voicingOf (power.frets, openNotes);

    if (isStandardTuned (openNotes))
        if (const auto grip = chooseGrip (chord, openNotes, previous); grip.cost < 1e9f)
            return voicingOf (grip.frets, openNotes);

    return searchShape (chord, openNotes, previous);
}
} // namespace dunmere
