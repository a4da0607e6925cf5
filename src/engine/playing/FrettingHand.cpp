#include "engine/playing/FrettingHand.h"

#include <algorithm>
#include <cstdlib>

namespace dunmere
{
namespace
{
constexpr float stretchCost = 0.5f;          // one fret beyond the four fingers
constexpr float shiftCost = 1.0f;            // moving the hand at all
constexpr float shiftCostPerFret = 0.2f;     // and how far
constexpr float openStringCost = 0.1f;       // a fretted note in reach is a little nicer than an open string
constexpr float fretHeightCost = 0.01f;      // between equals, the lower fret
constexpr float heldStringCost = 100.0f;     // a held note is cut only when nothing else plays the new one
constexpr float ringingStringCost = 0.02f;   // a released string still ringing: picked again as readily
constexpr float pitchOrderCost = 20.0f;      // crossing the strings of the chord just played
constexpr int firstPositionOfAnIdleHand = 1; // where chords sit when the hand has not been placed yet

// The position a hand takes for a fret it must reach from this one.
int positionReaching (int fret, int position)
{
    if (fret <= 0)
        return position;
    if (position == 0)
        return fret; // the first finger on the first fretted note
    if (fret < position - 1)
        return fret;
    if (fret > position + FrettingHand::reachFrets)
        return fret - FrettingHand::reachFrets + 1;
    return position;
}
} // namespace

void FrettingHand::reset() { handPosition = 0; }

bool FrettingHand::joinsChord (const StringVoice& voice) { return voice.note.active && voice.note.keyHeld && voice.note.time < (float)chordWindowSeconds; }

float FrettingHand::reachCost (int fret, int position)
{
    if (fret == 0)
        return openStringCost;
    const auto height = (float)fret * fretHeightCost;
    if (position == 0)
        return height; // an idle hand goes wherever the first note is
    if (fret >= position && fret < position + reachFrets)
        return height;
    if (fret == position - 1 || fret == position + reachFrets)
        return stretchCost + height;
    const auto distance = fret < position ? position - fret : fret - (position + reachFrets - 1);
    return shiftCost + (float)distance * shiftCostPerFret + height;
}

float FrettingHand::stringCost (const StringVoice& voice)
{
    if (voice.note.active && voice.note.keyHeld)
        return heldStringCost;
    return voice.note.active ? ringingStringCost : 0.0f;
}

int FrettingHand::chooseString (int note, const Voices& voices) const
{
    auto best = -1;
    auto bestCost = 1e9f;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& voice = voices[(size_t)s];
        const auto fret = note - voice.setup.openNote();
        if (!voice.setup.isPlayable (note) || fret < 0)
            continue;

        auto cost = reachCost (fret, handPosition) + stringCost (voice);
        // The notes of a chord still being played keep their pitch order across the strings.
        for (int other = 0; other < stringCount; ++other)
        {
            const auto& o = voices[(size_t)other];
            if (other != s && joinsChord (o) && ((o.note.number < note) != (other < s)))
                cost += pitchOrderCost;
        }
        if (cost < bestCost)
        {
            bestCost = cost;
            best = s;
        }
    }
    return best;
}

FrettingHand::ChordAtPosition
FrettingHand::holdChordAt (const int* ascendingNotes, int count, const StringSetups& setups, const std::array<float, stringCount>& busyCosts, int position)
{
    ChordAtPosition best;
    std::array<int, maxChordNotes> choice {};

    // Ascending notes on ascending strings: a small search.
    auto search = [&] (auto& self, int index, int nextString, float cost, bool fretted) -> void
    {
        if (cost >= best.cost)
            return;
        if (index == count)
        {
            best = { cost, fretted, choice };
            return;
        }
        const auto note = ascendingNotes[index];
        for (int s = nextString; s <= stringCount - (count - index); ++s)
        {
            const auto& setup = setups[(size_t)s];
            const auto fret = note - setup.openNote();
            if (!setup.isPlayable (note) || fret < 0)
                continue;
            if (fret > 0 && (fret < position || fret > position + reachFrets))
                continue; // a chord allows a stretch upwards only
            choice[(size_t)index] = s;
            self (self, index + 1, s + 1, cost + reachCost (fret, position) + busyCosts[(size_t)s], fretted || fret > 0);
        }
    };
    search (search, 0, 0, 0.0f, false);
    return best;
}

float FrettingHand::shiftCostBetween (int from, int to) { return from == to ? 0.0f : shiftCost + (float)std::abs (to - from) * shiftCostPerFret; }

bool FrettingHand::chooseChord (const int* notes, int count, const Voices& voices, int* strings, unsigned freeStrings)
{
    if (count < 1 || count > maxChordNotes)
        return false;

    // The notes in ascending order, each remembering its place in the list.
    std::array<int, maxChordNotes> order {}, ascending {};
    for (int i = 0; i < count; ++i)
        order[(size_t)i] = i;
    std::sort (order.begin(), order.begin() + count, [notes] (int a, int b) { return notes[a] < notes[b]; });
    for (int i = 0; i < count; ++i)
        ascending[(size_t)i] = notes[order[(size_t)i]];

    StringSetups setups {};
    std::array<float, stringCount> busy {};
    for (int s = 0; s < stringCount; ++s)
    {
        setups[(size_t)s] = voices[(size_t)s].setup;
        busy[(size_t)s] = (freeStrings & (1u << s)) != 0 ? 0.0f : stringCost (voices[(size_t)s]);
    }

    ChordAtPosition best;
    auto bestCost = 1e9f;
    auto bestPosition = handPosition;
    const auto from = handPosition == 0 ? firstPositionOfAnIdleHand : handPosition;
    for (int position = 1; position <= highestPosition; ++position)
    {
        const auto held = holdChordAt (ascending.data(), count, setups, busy, position);
        const auto cost = held.cost + (held.fretted ? shiftCostBetween (from, position) : 0.0f);
        if (cost < bestCost)
        {
            bestCost = cost;
            best = held;
            bestPosition = held.fretted ? position : handPosition;
        }
    }

    if (bestCost >= 1e9f)
        return false;
    for (int i = 0; i < count; ++i)
        strings[order[(size_t)i]] = best.strings[(size_t)i];
    handPosition = bestPosition;
    return true;
}

void FrettingHand::follow (int fret) { handPosition = positionReaching (fret, handPosition); }
} // namespace dunmere
