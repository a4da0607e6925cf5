/*
 * Decides which of the six string voices plays each note and passes release, bend and damping on
 * to them. A picked note goes to the playable string with the lowest placement cost. A legato note
 * glides the string of the running chain if that can reach it, otherwise the latest held string
 * that can, and is picked afresh when there is neither. Each pick or glide takes a new number from
 * a shared counter, and comparing these stamps tells which string was played last. legatoVoice
 * carries the chain from one noteOn to the next, until a non-legato note, a reset or the release
 * of its note ends it.
 */
#include "StringBank.h"
#include "StringTuning.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr float heldStringCost = 100.0f;  // taken only when every string is held
constexpr float ringingStringCost = 2.0f; // a released string still sounding
constexpr float handMoveCostPerFret = 0.045f;
constexpr int favouriteFret = 5;
constexpr float costPerFretFromFavourite = 0.12f;
constexpr float costPerFretUp = 0.025f;
constexpr float lowStringSlackCostPerSemitone = 0.16f;
// Slackening any other string is a last resort: dearer than the dearest
// regular placement (fret 22 on a ringing string after the longest hand move),
// yet cheaper than cutting off a held note.
constexpr float slackStringBaseCost = 8.0f;
constexpr float slackStringCostPerSemitone = 0.5f;

constexpr int lowStringSlackRoom = 7; // semitones the low E may go below its open note in a legato chain
constexpr int favouriteLegatoFret = 9;
constexpr float legatoFretCost = 0.07f;
constexpr float legatoRingingCost = 1.5f;

// Two semitones below open cost 0.32 on string 0, while a single semitone on another string costs
// 8.5.
float slackCost (int stringIndex, int semitonesBelowOpen)
{
    if (stringIndex == 0)
        return (float)semitonesBelowOpen * lowStringSlackCostPerSemitone;
    return slackStringBaseCost + (float)semitonesBelowOpen * slackStringCostPerSemitone;
}
} // namespace

StringBank::StringBank() :
    voices { StringVoice (0), StringVoice (1), StringVoice (2), StringVoice (3), StringVoice (4), StringVoice (5) }
{
}

// Shared by prepare and reset, so that the same notes after either get the same stamps and pick
// directions.
void StringBank::clearPlayingState()
{
    noteStamps.fill (0);
    noteCounter = 0;
    legatoVoice = -1;
    pickSign = 1.0f;
}

void StringBank::prepare (double sampleRate)
{
    for (auto& voice : voices)
        voice.prepare (sampleRate);
    clearPlayingState();
}

void StringBank::reset()
{
    for (auto& voice : voices)
        voice.reset();
    clearPlayingState();
}

// The counter is raised before it is stored, so real stamps start at 1 and 0 marks a string not
// played since the last reset.
void StringBank::stamp (int voice)
{
    ++noteCounter;
    noteStamps[(size_t)voice] = noteCounter;
}

// The voice gets the current pick sign before it is flipped, so picked notes alternate and the
// first one after a reset is a down-stroke. Legato glides bypass this and leave the alternation
// untouched.
int StringBank::startPicked (int voice, int note, float velocity, int articulation)
{
    voices[(size_t)voice].start (note, velocity, articulation, pickSign);
    ++noteCounter;
    pickSign = -pickSign;
    noteStamps[(size_t)voice] = noteCounter;
    return voice;
}

int StringBank::noteOn (int note, float velocity, int articulation)
{
    // A new note cannot begin with the slide-down gesture, so it is played as a plain sustained
    // one.
    const auto a = articulation == Articulation::slideDown ? Articulation::sustain : articulation;

    if (a != Articulation::legatoSlide)
    {
        legatoVoice = -1;
        const auto s = chooseString (note);
        return s < 0 ? -1 : startPicked (s, note, velocity, a);
    }

    auto lv = legatoVoice;
    const auto canGlide = [this, note] (int v)
    {
        const auto& voice = voices[(size_t)v];
        return voice.active && voice.keyHeld && isPlayable (v, note);
    };
    // The range test has to come before canGlide, which indexes the voices. The chain's string
    // also drops out once its key is up or the note lies beyond its reach.
    if (lv < 0 || lv >= stringCount || !canGlide (lv))
        lv = findLegatoVoice (note);

    if (lv >= 0)
    {
        legatoVoice = lv;
        voices[(size_t)lv].legatoTo (note, velocity);
        stamp (lv);
        return lv;
    }

    // Nothing held can glide there, so the note is picked and its string becomes the start of a
    // new chain.
    const auto s = chooseLegatoFallback (note);
    if (s < 0)
        return -1;
    startPicked (s, note, velocity, Articulation::sustain);
    legatoVoice = s;
    return s;
}

// With all strings idle, note 64 costs 0.125 at fret 5 of a string open at 59, but 0.6 as the open
// note of a string tuned to 64, so the fretted place wins.
float StringBank::placementCost (int stringIndex, int note) const
{
    const auto& v = voices[(size_t)stringIndex];
    const auto open = openNote (stringIndex);
    const auto f = note - open;

    const auto busy = v.keyHeld ? heldStringCost : (v.active ? ringingStringCost : 0.0f);
    const auto place =
        note >= open ? (float)std::abs (f - favouriteFret) * costPerFretFromFavourite + (float)f * costPerFretUp : slackCost (stringIndex, open - note);
    // An idle string adds no hand movement, since its fret is left over from an earlier note.
    const auto hand = v.active ? (float)std::abs (f - v.fret) * handMoveCostPerFret : 0.0f;
    return hand + place + busy;
}

int StringBank::chooseString (int note) const
{
    auto best = -1;
    auto bestCost = 1e9f;
    for (int s = 0; s < stringCount; ++s)
    {
        if (!isPlayable (s, note))
            continue;
        const auto cost = placementCost (s, note);
        // The strict comparison gives ties to the lower string index.
        if (cost < bestCost)
        {
            bestCost = cost;
            best = s;
        }
    }
    return best;
}

int StringBank::findLegatoVoice (int note) const
{
    auto best = -1;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!(v.active && v.keyHeld && isPlayable (s, note)))
            continue;
        if (best < 0 || noteStamps[(size_t)s] >= noteStamps[(size_t)best])
            best = s;
    }
    return best;
}

// Prefers a string with room to glide both ways: room is the smaller of the semitones left above
// and below the note. Fret 3 on any string but the lowest has at most 3 semitones below, so it
// scores no more than 3 - 0.42 = 2.58 when idle. If every playable string is held, chooseString
// decides and may take one of them.
int StringBank::chooseLegatoFallback (int note) const
{
    auto best = -1;
    auto bestScore = -1e9f;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!isPlayable (s, note) || v.keyHeld)
            continue;

        const auto f = note - openNote (s);
        const auto room = std::min (fretCount - f, s == 0 ? f + lowStringSlackRoom : f);
        const auto score = (float)room - (float)std::abs (f - favouriteLegatoFret) * legatoFretCost - (v.active ? legatoRingingCost : 0.0f);
        if (score > bestScore)
        {
            bestScore = score;
            best = s;
        }
    }
    return best >= 0 ? best : chooseString (note);
}

// Latest active string by stamp, or -1; with heldOnly, released strings that still ring are passed
// over.
int StringBank::latestAmong (bool heldOnly) const
{
    auto best = -1;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!v.active || (heldOnly && !v.keyHeld))
            continue;
        if (best < 0 || noteStamps[(size_t)s] >= noteStamps[(size_t)best])
            best = s;
    }
    return best;
}

// A held string wins over a ringing one even if the ringing one was played later.
int StringBank::latestVoice() const
{
    const auto held = latestAmong (true);
    return held >= 0 ? held : latestAmong (false);
}

bool StringBank::slideOffLatest (float velocity)
{
    const auto s = latestVoice();
    return s >= 0 && voices[(size_t)s].slideOff (velocity);
}

void StringBank::noteOff (int note, bool autoSustain)
{
    // Each voice compares the note with its own, so the same note sounding on two strings is
    // released on both.
    for (auto& voice : voices)
        voice.noteOff (note, autoSustain);

    if (legatoVoice >= 0 && legatoVoice < stringCount)
    {
        // Checked after the voices have handled the release, because keyHeld must already be down
        // for the chain to end.
        const auto& v = voices[(size_t)legatoVoice];
        if (v.midiNote == note && !v.keyHeld)
            legatoVoice = -1;
    }
}

void StringBank::setPitchBend (float semitones)
{
    for (auto& voice : voices)
        voice.setBend (semitones);
}

void StringBank::dampReleased()
{
    for (auto& voice : voices)
        voice.dampIfReleased();
}

float StringBank::renderSample (int pickup, const PickupControls& controls)
{
    auto sum = 0.0f;
    for (auto& voice : voices)
        sum += voice.renderSample (pickup, controls);
    return sum;
}
