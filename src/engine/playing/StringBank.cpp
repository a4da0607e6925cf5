#include "engine/playing/StringBank.h"

#include "engine/strings/StringTuning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace dunmere
{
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

constexpr int favouriteLegatoFret = 9;
constexpr float legatoFretCost = 0.07f;
constexpr float legatoRingingCost = 1.5f;

constexpr float unplayableCost = std::numeric_limits<float>::infinity();

// Both worked out and one taken: chooseString's loop, which needs it only for
// a note beyond MIDI's range, compiles to fewer instructions without a branch.
float slackCost (int stringIndex, int semitonesBelowOpen)
{
    const auto lowString = (float)semitonesBelowOpen * lowStringSlackCostPerSemitone;
    const auto otherString = slackStringBaseCost + (float)semitonesBelowOpen * slackStringCostPerSemitone;
    return stringIndex == 0 ? lowString : otherString;
}

// Where on the string the note lies: near the fifth fret, or how far the
// string is let down for it.
float placeOnString (const StringSetup& setup, int stringIndex, int note)
{
    const auto open = setup.openNote();
    const auto f = note - open;
    return note >= open ? (float)std::abs (f - favouriteFret) * costPerFretFromFavourite + (float)f * costPerFretUp : slackCost (stringIndex, open - note);
}
} // namespace

StringBank::StringBank() :
    voices { StringVoice (0), StringVoice (1), StringVoice (2), StringVoice (3), StringVoice (4), StringVoice (5) }
{
    for (int s = 0; s < stringCount; ++s)
        tabulatePlaceCosts (s);
}

void StringBank::tabulatePlaceCosts (int stringIndex)
{
    const auto& setup = voices[(size_t)stringIndex].setup;
    auto& row = placeCosts[(size_t)stringIndex];
    for (int note = 0; note < (int)row.size(); ++note)
        row[(size_t)note] = setup.isPlayable (note) ? placeOnString (setup, stringIndex, note) : unplayableCost;
}

void StringBank::clearPlayingState()
{
    noteStamps.fill (0);
    noteCounter = 0;
    legatoVoice = -1;
    pickSign = 1.0f;
    cancelScheduledPicks();
    guitaristHand.reset();
    plannedCount = 0;
}

void StringBank::prepare (double sampleRate)
{
    for (auto& voice : voices)
        voice.prepare (sampleRate);
    clearPlayingState();
    placements.endAll();
}

void StringBank::reset()
{
    for (auto& voice : voices)
        voice.reset();
    clearPlayingState();
    placements.endAll();
}

void StringBank::stamp (int voice)
{
    ++noteCounter;
    noteStamps[(size_t)voice] = noteCounter;
}

int StringBank::startPicked (int voice, int note, float velocity, int articulation, NoteStart::Index how)
{
    // Excited when the strings next render: a note replaced on its string at
    // the same moment is never heard, and costs only its placement.
    auto& v = voices[(size_t)voice];
    v.startDeferred (note, velocity, articulation, pickSign);
    ++noteCounter;
    pickSign = -pickSign;
    noteStamps[(size_t)voice] = noteCounter;

    logPick (voice, note, articulation, how);
    return voice;
}

void StringBank::logPick (int voice, int note, int articulation, NoteStart::Index how)
{
    const auto& v = voices[(size_t)voice];
    // A slide-up starts below the note; any other pick starts on it.
    const auto startNote = v.glide.running ? (int)std::lround (v.glide.from) : note;
    placements.begin ({ 0, 0, note, voice, startNote - v.setup.nutNote, note - v.setup.nutNote, v.note.velocity, articulation, how });
}

int StringBank::glide (int voice, int note, float velocity)
{
    auto& v = voices[(size_t)voice];
    const auto fromFret = (int)std::lround (v.fingerPositionFromNut());
    v.legatoTo (note, velocity);
    stamp (voice);
    placements.begin ({ 0, 0, note, voice, fromFret, note - v.setup.nutNote, v.note.velocity, Articulation::legatoSlide, NoteStart::legatoGlide });
    return voice;
}

int StringBank::noteOn (int note, float velocity, int articulation) { return placeNote (note, velocity, articulation, NoteStart::picked); }

int StringBank::placeNote (int note, float velocity, int articulation, NoteStart::Index how)
{
    const auto a = articulation == Articulation::slideDown ? Articulation::sustain : articulation;

    if (a != Articulation::legatoSlide)
    {
        legatoVoice = -1;
        auto s = plannedString (note);
        if (s < 0)
            s = placementMode == PlacementMode::guitarist ? chooseStringForHand (note) : chooseString (note);
        if (s >= 0 && placementMode == PlacementMode::guitarist)
            guitaristHand.follow (note - voices[(size_t)s].setup.openNote());
        return s < 0 ? -1 : startPicked (s, note, velocity, a, how);
    }

    auto lv = legatoVoice;
    const auto canGlide = [this, note] (int v)
    {
        const auto& voice = voices[(size_t)v];
        return voice.note.active && voice.note.keyHeld && voice.setup.isPlayable (note);
    };
    if (lv < 0 || lv >= stringCount || !canGlide (lv))
        lv = findLegatoVoice (note);

    if (lv >= 0)
    {
        legatoVoice = lv;
        if (placementMode == PlacementMode::guitarist)
            guitaristHand.follow (note - voices[(size_t)lv].setup.openNote());
        return glide (lv, note, velocity);
    }

    // The first note of a legato line: where the hand is, for a guitarist.
    auto s = plannedString (note);
    if (s < 0)
        s = placementMode == PlacementMode::guitarist ? chooseStringForHand (note) : chooseLegatoFallback (note);
    if (s < 0)
        return -1;
    if (placementMode == PlacementMode::guitarist)
        guitaristHand.follow (note - voices[(size_t)s].setup.openNote());
    startPicked (s, note, velocity, Articulation::sustain, NoteStart::fallback);
    legatoVoice = s;
    return s;
}

void StringBank::setPlacement (PlacementMode mode)
{
    if (mode == placementMode)
        return;
    placementMode = mode;
    guitaristHand.reset();
    plannedCount = 0;
}

void StringBank::setPlannedFingering (const PlannedNote* notes, size_t count)
{
    fingering = notes;
    fingeringCount = notes != nullptr ? count : 0;
    fingeringCursor = 0;
    fingeringUsed = 0;
}

// The string the whole performance's plan chose for this note now, each
// planned note taken once; -1 when the plan has none.
int StringBank::plannedString (int note)
{
    if (fingeringCount == 0)
        return -1;
    const auto now = placements.time();
    while (fingeringCursor < fingeringCount && fingering[fingeringCursor].onsetSample < now)
    {
        ++fingeringCursor;
        fingeringUsed = 0;
    }
    if (fingeringUsedAt != now)
        fingeringUsed = 0;
    fingeringUsedAt = now;

    for (auto k = fingeringCursor; k < fingeringCount && k - fingeringCursor < 64 && fingering[k].onsetSample == now; ++k)
    {
        const auto bit = 1ull << (k - fingeringCursor);
        const auto s = fingering[k].stringIndex;
        if (fingering[k].note != note || (fingeringUsed & bit) != 0 || s < 0 || s >= stringCount)
            continue;
        fingeringUsed |= bit;
        return voices[(size_t)s].setup.isPlayable (note) ? s : -1;
    }
    return -1;
}

void StringBank::planChord (const int* notes, int count)
{
    plannedCount = 0;
    if (placementMode != PlacementMode::guitarist || count < 2 || count > FrettingHand::maxChordNotes)
        return;
    if (!guitaristHand.chooseChord (notes, count, voices, plannedStrings.data()))
        return;
    std::copy (notes, notes + count, plannedNotes.begin());
    plannedCount = count;
    plannedAt = placements.time();
}

// The chord's planned string for the note, taken once; otherwise the hand's
// choice; and only when neither finds a string from its open note up, the
// low string let down.
int StringBank::chooseStringForHand (int note)
{
    if (plannedAt == placements.time())
        for (int i = 0; i < plannedCount; ++i)
            if (plannedNotes[(size_t)i] == note)
            {
                const auto s = plannedStrings[(size_t)i];
                plannedNotes[(size_t)i] = -1;
                return s;
            }

    if (const auto s = replaceFormingChord (note); s >= 0)
        return s;
    // Below every open string the low string is let down for it, even when
    // that cuts the note it holds: no other string is slackened.
    const auto s = guitaristHand.chooseString (note, voices);
    if (s < 0 && voices[0].setup.isPlayable (note))
        return 0;
    return s >= 0 ? s : chooseString (note);
}

// A note joining a chord whose notes started a few milliseconds ago: the
// chord is placed again with it, and a note that has to move for it is
// picked again on its new string, as a hand settles on a chord it has just
// begun to strike. The string for the new note, or -1 when nothing formed.
int StringBank::replaceFormingChord (int note)
{
    struct Forming
    {
        int note, string, articulation;
        float velocity;
    };
    std::array<Forming, FrettingHand::maxChordNotes> forming {};
    std::array<int, FrettingHand::maxChordNotes> notes {}, strings {};
    auto count = 0;
    auto formingStrings = 0u;
    for (int s = 0; s < stringCount && count + 1 < FrettingHand::maxChordNotes; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!FrettingHand::joinsChord (v) || v.glide.running)
            continue;
        forming[(size_t)count] = { v.note.number, s, v.note.articulation, v.note.velocity };
        notes[(size_t)count++] = v.note.number;
        formingStrings |= 1u << s;
    }
    if (count == 0)
        return -1;

    notes[(size_t)count] = note;
    if (!guitaristHand.chooseChord (notes.data(), count + 1, voices, strings.data(), formingStrings))
        return -1;

    for (int i = 0; i < count; ++i)
        if (strings[(size_t)i] != forming[(size_t)i].string)
            dampString (forming[(size_t)i].string);
    for (int i = 0; i < count; ++i)
        if (const auto& f = forming[(size_t)i]; strings[(size_t)i] != f.string)
            startPicked (strings[(size_t)i], f.note, f.velocity, f.articulation, NoteStart::picked);
    return strings[(size_t)count];
}

int StringBank::noteOnString (int stringIndex, int note, float velocity, int articulation)
{
    // Below its open note the string would have to be let down: not what the player asked for.
    if (stringIndex < 0 || stringIndex >= stringCount || !voices[(size_t)stringIndex].setup.isPlayable (note) ||
        note < voices[(size_t)stringIndex].setup.openNote())
        return placeNote (note, velocity, articulation, NoteStart::fallback);

    const auto a = articulation == Articulation::slideDown ? Articulation::sustain : articulation;
    const auto& v = voices[(size_t)stringIndex];
    if (a == Articulation::legatoSlide && v.note.active && v.note.keyHeld)
    {
        legatoVoice = stringIndex;
        return glide (stringIndex, note, velocity);
    }

    legatoVoice = a == Articulation::legatoSlide ? stringIndex : -1;
    return startPicked (stringIndex, note, velocity, a == Articulation::legatoSlide ? Articulation::sustain : a, NoteStart::picked);
}

float StringBank::placementCost (int stringIndex, int note) const
{
    const auto& v = voices[(size_t)stringIndex];
    const auto f = note - v.setup.openNote();

    const auto busy = v.note.keyHeld ? heldStringCost : (v.note.active ? ringingStringCost : 0.0f);
    const auto place = placeOnString (v.setup, stringIndex, note);
    const auto hand = v.note.active ? (float)std::abs (f - v.note.fret) * handMoveCostPerFret : 0.0f;
    return hand + place + busy;
}

// The same costs and the same choice, with no branch on a string's state or
// on which string is cheaper, which in a flood of notes go one way or the
// other at random. A string that cannot play the note costs infinity.
int StringBank::chooseString (int note) const
{
    // [key held][sounding]
    static constexpr float busyCosts[2][2] { { 0.0f, ringingStringCost }, { heldStringCost, heldStringCost } };
    const auto tabled = note >= 0 && note < (int)placeCosts[0].size();

    // Costs are never negative (nor NaN), so their bit patterns order as they
    // do; with the string in the low bits the smallest key is the cheapest
    // string, the lowest of equally cheap ones.
    const auto key = [] (float cost, int s) { return (uint64_t)std::bit_cast<uint32_t> (cost) << 32 | (uint64_t)s; };
    constexpr auto tooDear = 1e9f; // a string must cost less to be taken
    auto best = key (tooDear, 0);
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        const auto f = note - v.setup.openNote();
        const auto busy = busyCosts[v.note.keyHeld][v.note.active];
        const auto hand = (float)std::abs (f - v.note.fret) * handMoveCostPerFret * (float)v.note.active;
        const auto place = tabled ? placeCosts[(size_t)s][(size_t)note] : v.setup.isPlayable (note) ? placeOnString (v.setup, s, note) : unplayableCost;
        best = std::min (best, key (hand + place + busy, s));
    }
    return best >> 32 < std::bit_cast<uint32_t> (tooDear) ? (int)(best & 0xffffffffu) : -1;
}

int StringBank::findLegatoVoice (int note) const
{
    auto best = -1;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!(v.note.active && v.note.keyHeld && v.setup.isPlayable (note)))
            continue;
        if (best < 0 || noteStamps[(size_t)s] >= noteStamps[(size_t)best])
            best = s;
    }
    return best;
}

int StringBank::chooseLegatoFallback (int note) const
{
    auto best = -1;
    auto bestScore = -1e9f;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!v.setup.isPlayable (note) || v.note.keyHeld)
            continue;

        // Frets count from the capo; only the low string may go below its open note.
        const auto f = note - v.setup.openNote();
        const auto room = std::min (v.setup.highestNote() - note, s == 0 ? note - v.setup.lowestNote() : f);
        const auto score = (float)room - (float)std::abs (f - favouriteLegatoFret) * legatoFretCost - (v.note.active ? legatoRingingCost : 0.0f);
        if (score > bestScore)
        {
            bestScore = score;
            best = s;
        }
    }
    return best >= 0 ? best : chooseString (note);
}

int StringBank::latestAmong (bool heldOnly) const
{
    auto best = -1;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& v = voices[(size_t)s];
        if (!v.note.active || (heldOnly && !v.note.keyHeld))
            continue;
        if (best < 0 || noteStamps[(size_t)s] >= noteStamps[(size_t)best])
            best = s;
    }
    return best;
}

int StringBank::latestVoice() const
{
    const auto held = latestAmong (true);
    return held >= 0 ? held : latestAmong (false);
}

bool StringBank::slideOffLatest (float velocity)
{
    const auto s = latestVoice();
    if (s < 0)
        return false;

    auto& v = voices[(size_t)s];
    if (!v.slideOff (velocity))
        return false;

    placements.slideOff (s, (int)std::lround (v.glide.to) - v.setup.nutNote, placements.time() + (uint64_t)v.glide.length);
    return true;
}

void StringBank::noteOff (int note, bool autoSustain)
{
    for (auto& voice : voices)
        voice.noteOff (note, autoSustain);
    placements.release (note);

    if (legatoVoice >= 0 && legatoVoice < stringCount)
    {
        const auto& v = voices[(size_t)legatoVoice];
        if (v.note.number == note && !v.note.keyHeld)
            legatoVoice = -1;
    }
}

void StringBank::noteOffString (int stringIndex, int note, bool autoSustain)
{
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;

    auto& v = voices[(size_t)stringIndex];
    v.noteOff (note, autoSustain);
    placements.releaseOnString (stringIndex, note);
    if (legatoVoice == stringIndex && v.note.number == note && !v.note.keyHeld)
        legatoVoice = -1;
}

void StringBank::setPitchBend (float semitones)
{
    sharedBend = semitones;
    for (int s = 0; s < stringCount; ++s)
        applyBend (s);
}

void StringBank::setStringBend (int stringIndex, float semitones)
{
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;
    stringBends[(size_t)stringIndex] = semitones;
    applyBend (stringIndex);
}

void StringBank::setBendSources (int stringIndex, bool followsShared, bool followsOwn)
{
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;
    followsSharedBend[(size_t)stringIndex] = followsShared;
    followsOwnBend[(size_t)stringIndex] = followsOwn;
    applyBend (stringIndex);
}

void StringBank::applyBend (int stringIndex)
{
    const auto s = (size_t)stringIndex;
    voices[s].setBend ((followsSharedBend[s] ? sharedBend : 0.0f) + (followsOwnBend[s] ? stringBends[s] : 0.0f));
}

void StringBank::setFingerVibrato (int stringIndex, float depthSemitones)
{
    if (stringIndex >= 0 && stringIndex < stringCount)
        voices[(size_t)stringIndex].setFingerVibrato (depthSemitones);
}

void StringBank::setTuning (const std::array<int, stringCount>& nutNotes, int capoFret)
{
    for (int s = 0; s < stringCount; ++s)
    {
        auto& v = voices[(size_t)s];
        if (v.setup.nutNote != nutNotes[(size_t)s] || v.setup.capoFret != capoFret)
        {
            v.setSetup (nutNotes[(size_t)s], capoFret);
            tabulatePlaceCosts (s);
        }
    }
}

std::array<int, stringCount> StringBank::openNotes() const
{
    std::array<int, stringCount> notes {};
    for (int s = 0; s < stringCount; ++s)
        notes[(size_t)s] = voices[(size_t)s].setup.openNote();
    return notes;
}

void StringBank::logSampleNote (int note, float velocity, int articulation)
{
    const auto s = chooseString (note);
    if (s < 0)
        return;
    const auto fret = note - voices[(size_t)s].setup.nutNote;
    placements.beginSample ({ 0, 0, note, s, fret, fret, velocity, articulation, NoteStart::sample });
}

void StringBank::dampReleased()
{
    for (auto& voice : voices)
        voice.dampIfReleased();
}

// Voice by voice through the whole run: each sample's sum still adds the
// voices in string order. A waiting pick ends a run, so that its string
// starts at its very sample.
void StringBank::renderRun (int pickup, const PickupControls& controls, float* out, int length)
{
    std::fill (out, out + length, 0.0f);
    while (length > 0)
    {
        startDuePicks();
        const auto next = samplesUntilNextPick();
        const auto run = next < 0 ? length : std::min (length, next);
        for (auto& voice : voices)
            voice.renderRun (pickup, controls, out, run);
        countDownPicks (run);
        out += run;
        length -= run;
    }
}

bool StringBank::isSilent() const
{
    return waitingPicks == 0 && std::none_of (voices.begin(), voices.end(), [] (const StringVoice& voice) { return voice.note.active; });
}

void StringBank::schedulePick (int stringIndex, int note, float velocity, int articulation, float strokeSign, int delaySamples)
{
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;

    auto& pick = scheduledPicks[(size_t)stringIndex];
    if (!pick.waiting)
        ++waitingPicks;
    const auto delay = std::max (0, delaySamples);
    pick = { true, note, velocity, articulation, strokeSign, delay, placements.time() + (uint64_t)delay };
}

void StringBank::cancelScheduledPicks()
{
    for (auto& pick : scheduledPicks)
        pick.waiting = false;
    waitingPicks = 0;
}

int StringBank::samplesUntilNextPick() const
{
    auto next = -1;
    for (const auto& pick : scheduledPicks)
        if (pick.waiting && (next < 0 || pick.delaySamples < next))
            next = pick.delaySamples;
    return next;
}

void StringBank::countDownPicks (int samples)
{
    for (auto& pick : scheduledPicks)
        if (pick.waiting)
            pick.delaySamples -= samples;
}

void StringBank::startDuePicks()
{
    if (waitingPicks == 0)
        return;

    for (int s = 0; s < stringCount; ++s)
    {
        auto& pick = scheduledPicks[(size_t)s];
        if (!pick.waiting || pick.delaySamples > 0)
            continue;

        // No key holds a strummed string: it rings until restruck or damped.
        auto& voice = voices[(size_t)s];
        voice.start (pick.note, pick.velocity, pick.articulation, pick.pickSign);
        voice.note.keyHeld = false;
        stamp (s);
        legatoVoice = -1;
        pick.waiting = false;
        --waitingPicks;

        // The log's clock moves at events; a strummed string starts between them.
        const auto eventTime = placements.time();
        placements.setTime (pick.onsetSample);
        logPick (s, pick.note, pick.articulation, NoteStart::strummed);
        placements.setTime (eventTime);
    }
}

void StringBank::dampAll()
{
    cancelScheduledPicks();
    for (int s = 0; s < stringCount; ++s)
        dampString (s);
}

void StringBank::dampString (int stringIndex)
{
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;
    voices[(size_t)stringIndex].handDamp();
    placements.endString (stringIndex);
}
} // namespace dunmere
