/*
 * Turns held keys into timed picks on the string bank. A key press rebuilds the shape from the
 * per-key counts and marks the voicing stale; the next stroke then works out a voicing, stops the
 * strings that no longer fit, plans the struck strings and schedules one pick for each. Strokes
 * and single picks draw on the same random state, so their order decides the small variations.
 * Call prepare() first: it sets the rate that delays are counted in and seeds that state.
 */
#include "engine/playing/StrumPlayer.h"
#include "engine/playing/AsHeldVoicing.h"
#include "engine/playing/GuitarChordVoicing.h"
#include "engine/strings/StringVoice.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
// Must not be zero: the shifts and exclusive-ors in nextRandom() would turn zero into zero for
// good.
constexpr uint32_t humanSeed = 0x2545f491u;

// A hard stroke is quicker: at full velocity it takes half the set time.
constexpr float hardStrokeTimeReduction = 0.5f;

// Humanising: each string after the first lands up to this early or late,
// never more than a tenth of the gap between strings, and is struck a little
// harder or softer.
constexpr double stringTimingSpreadSeconds = 0.0003;
constexpr double stringTimingSpreadOfGap = 0.1;
constexpr float stringVelocitySpread = 0.06f;
constexpr float softestString = 0.01f;

// Upstrokes reach the lowest strings only when struck hard.
constexpr float fullUpstrokeVelocity = 0.8f;
constexpr float shallowUpstrokeVelocity = 0.5f;
constexpr int fewestUpstrokeStrings = 3;

constexpr float downStroke = 1.0f;
constexpr float upStroke = -1.0f;

bool isUpStroke (StrumStroke stroke) { return stroke == StrumStroke::up || stroke == StrumStroke::mutedUp; }
bool isMuted (StrumStroke stroke) { return stroke == StrumStroke::mutedDown || stroke == StrumStroke::mutedUp; }

// A chord cannot slide, and Slide Down is a gesture rather than a way to pick.
int strokeArticulation (int articulation)
{
    if (articulation == Articulation::legatoSlide || articulation == Articulation::slideDown)
        return Articulation::sustain;
    return std::clamp (articulation, 0, (int)Articulation::count - 1);
}

int stringsLeftOutOfUpstroke (float velocity)
{
    if (velocity >= fullUpstrokeVelocity)
        return 0;
    return velocity >= shallowUpstrokeVelocity ? 1 : 2;
}
} // namespace

void StrumPlayer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void StrumPlayer::reset()
{
    heldCount.fill (0);
    // The old notes stay in the shape array; this count alone says how many are valid.
    shapeCount = 0;
    shapeChord = {};
    voicing = {};
    previousVoicing = {};
    voicingStale = true;
    humanState = humanSeed;
}

void StrumPlayer::holdNote (int note)
{
    if (note < 0 || note >= midiNoteCount)
        return;
    // Stops at 255, since wrapping to 0 would make a held key look released. A note pressed twice
    // needs two releases.
    if (heldCount[(size_t)note] < UINT8_MAX)
        ++heldCount[(size_t)note];

    // Scanning upwards leaves the shape sorted, lowest note first, and drops the highest when more
    // than maxShapeNotes are held. Keys released earlier leave the shape here: hold 60, 64 and 67,
    // let go of 64, press 72, and it becomes 60, 67, 72.
    shapeCount = 0;
    for (int n = 0; n < midiNoteCount && shapeCount < maxShapeNotes; ++n)
        if (heldCount[(size_t)n] > 0)
            shape[(size_t)shapeCount++] = n;

    shapeChord = Chord::recognise (shape.data(), shapeCount);
    voicingStale = true;
}

void StrumPlayer::releaseNote (int note)
{
    // A release without a matching press is ignored, as after releaseAllNotes(), so the count
    // cannot wrap below zero.
    if (note >= 0 && note < midiNoteCount && heldCount[(size_t)note] > 0)
        --heldCount[(size_t)note];
}

void StrumPlayer::releaseAllNotes() { heldCount.fill (0); }

bool StrumPlayer::keysHeld() const
{
    return std::any_of (heldCount.begin(), heldCount.end(), [] (uint8_t count) { return count > 0; });
}

float StrumPlayer::nextRandom()
{
    humanState ^= humanState << 13;
    humanState ^= humanState >> 17;
    humanState ^= humanState << 5;
    return (float)((double)humanState * (2.0 / 4294967296.0) - 1.0);
}

const ChordVoicing& StrumPlayer::currentVoicing (const StrumSettings& settings)
{
    // The voicing is kept between strokes until a key press or a change of mode or open notes; the
    // returned reference is to the member, which a later call may overwrite.
    if (!voicingStale && voicedMode == settings.voicing && voicedOpenNotes == settings.openNotes)
        return voicing;

    // Read with the open notes the old voicing was made for, so before voicedOpenNotes is replaced
    // below. A voicing that strikes nothing does not replace the previous one.
    const auto handWasAt = voicing.struckCount() > 0 ? voicing.handPosition (voicedOpenNotes) : 0;
    if (voicing.struckCount() > 0)
        previousVoicing = voicing;

    ChordVoicing next;
    if (settings.voicing == ChordVoicingMode::guitarChord)
        next = voiceGuitarChord (shapeChord, settings.openNotes, handWasAt, shapeCount > 0 ? shape[0] : -1);
    // Also the fallback when the guitar voicing finds no string to strike.
    if (next.struckCount() == 0)
        next = voiceAsHeld (shape.data(), shapeCount, settings.openNotes, previousVoicing);

    voicing = next;
    voicingStale = false;
    voicedMode = settings.voicing;
    voicedOpenNotes = settings.openNotes;
    return voicing;
}

StrokePlan StrumPlayer::planStroke (StrumStroke stroke, float velocity, const ChordVoicing& strokeVoicing, const StrumSettings& settings)
{
    StrokePlan plan;
    const auto v = std::clamp (velocity, 0.0f, 1.0f);
    const auto up = isUpStroke (stroke);
    plan.pickSign = up ? upStroke : downStroke;
    plan.articulation = isMuted (stroke) ? Articulation::palmMute : strokeArticulation (settings.articulation);

    std::array<int, stringCount> order {};
    auto n = 0;
    for (int i = 0; i < stringCount; ++i)
    {
        const auto s = up ? stringCount - 1 - i : i;
        if (strokeVoicing.strikes (s))
            order[(size_t)n++] = s;
    }
    // Upstrokes are ordered from the last string index, so shortening the list drops the lowest
    // indices. Five strings at velocity 0.3 become three; four also become three, not two; a
    // two-string voicing keeps both.
    if (up)
        n = std::max (std::min (n, fewestUpstrokeStrings), n - stringsLeftOutOfUpstroke (v));

    const auto milliseconds = std::clamp (settings.strumMilliseconds, shortestStrumMilliseconds, longestStrumMilliseconds);
    // With the time set to 20 ms, full velocity leaves 10 ms. Five strings are then 2.5 ms apart
    // and the timing spread is 0.25 ms, under the 0.3 ms cap. The gap uses the shortened count, so
    // a trimmed upstroke still fills the whole time.
    const auto totalSeconds = (double)milliseconds * 0.001 * (1.0 - (double)(hardStrokeTimeReduction * v));
    const auto gapSeconds = n > 1 ? totalSeconds / (double)(n - 1) : 0.0;
    const auto spreadSeconds = std::min (stringTimingSpreadSeconds, gapSeconds * stringTimingSpreadOfGap);

    for (int i = 0; i < n; ++i)
    {
        const auto s = order[(size_t)i];
        // The first string lands exactly on the stroke and draws no timing number. The others move
        // by at most a tenth of the gap, so strings cannot swap places and no delay is negative.
        const auto timing = i == 0 ? 0.0 : (double)nextRandom() * spreadSeconds;
        const auto seconds = (double)i * gapSeconds + timing;
        const auto stringVelocity = std::clamp (v * (1.0f + nextRandom() * stringVelocitySpread), softestString, 1.0f);
        plan.strings[(size_t)i] = { s, strokeVoicing.noteOn (s), (int)std::lround (seconds * sampleRate), stringVelocity };
    }
    plan.count = n;
    return plan;
}

void StrumPlayer::stroke (StrumStroke stroke, float velocity, const StrumSettings& settings, StringBank& bank)
{
    // Checked before the shape, so damping works with no chord latched.
    if (stroke == StrumStroke::damp)
    {
        bank.dampAll();
        return;
    }
    if (!hasShape())
        return;

    strikeVoicing (stroke, velocity, currentVoicing (settings), settings, bank);
}

void StrumPlayer::fretVoicing (const ChordVoicing& strokeVoicing, StringBank& bank)
{
    for (int s = 0; s < stringCount; ++s)
    {
        const auto& voice = bank.voices[(size_t)s];
        if (voice.note.active && voice.note.number != strokeVoicing.noteOn (s))
            bank.dampString (s);
    }
}

void StrumPlayer::strikeVoicing (StrumStroke stroke, float velocity, const ChordVoicing& strokeVoicing, const StrumSettings& settings, StringBank& bank)
{
    // A new stroke takes over from one still under way.
    bank.cancelScheduledPicks();
    // Strings are stopped at the stroke itself, not when their own delayed pick arrives.
    fretVoicing (strokeVoicing, bank);

    const auto plan = planStroke (stroke, velocity, strokeVoicing, settings);
    for (int i = 0; i < plan.count; ++i)
    {
        const auto& string = plan.strings[(size_t)i];
        bank.schedulePick (string.stringIndex, string.note, string.velocity, plan.articulation, plan.pickSign, string.delaySamples);
    }
}

// Strings picked one at a time ring on under the next, as in an arpeggio.
void StrumPlayer::pickString (int stringIndex, float velocity, const ChordVoicing& strokeVoicing, const StrumSettings& settings, StringBank& bank)
{
    // The range is tested first, so strikes() is asked only about a real string.
    if (stringIndex < 0 || stringIndex >= stringCount || !strokeVoicing.strikes (stringIndex))
        return;

    fretVoicing (strokeVoicing, bank);
    // Clamped before the variation and again after it: 1.0 raised by 6 percent comes back to 1.0,
    // and 0 is lifted to softestString.
    const auto v = std::clamp (std::clamp (velocity, 0.0f, 1.0f) * (1.0f + nextRandom() * stringVelocitySpread), softestString, 1.0f);
    bank.schedulePick (stringIndex, strokeVoicing.noteOn (stringIndex), v, strokeArticulation (settings.articulation), downStroke, 0);
}
} // namespace dunmere
