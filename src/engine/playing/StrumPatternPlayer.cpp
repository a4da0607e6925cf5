/*
 * Drives a repeating strum pattern from held chord keys, timed to the sample within each block.
 * beginBlock comes first in a block: it takes the settings, tempo and song position and finds the
 * sample where the next step falls. A chord key starts the pattern, and playDueSteps then sends
 * each step that has come due through the StrumPlayer to the StringBank, until one comes due with
 * no chord key held. nextStep counts on through the pattern's repeats, and dueSample is worked out
 * again whenever the step or the clock changes. The clock runs in quarter notes, read from the
 * song while its transport runs and carried on from the last block otherwise.
 */
#include "engine/playing/StrumPatternPlayer.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
// Plain strokes leave room above them for the accents.
constexpr std::array<float, strongestAccent + 1> accentVelocityShare { 0.75f, 0.875f, 1.0f };

// A song position this far from where the last block ended is a jump
// (a loop, a locate): the pattern takes up the step found there.
constexpr double jumpToleranceSamples = 2.0;

// Scales the steps per quarter note: a sixteenth grid at half speed has 4 * 0.5 = 2 steps a
// quarter note, so the pattern lasts twice as long.
double speedFactor (PatternSpeed speed)
{
    switch (speed)
    {
    case PatternSpeed::half:
        return 0.5;
    case PatternSpeed::twice:
        return 2.0;
    case PatternSpeed::normal:
        break;
    }
    return 1.0;
}

// Rounds down for negative steps too, where plain division rounds toward zero: step -1 of a
// 16-step pattern gives -1, not 0, so playStep shows step 15.
int64_t floorDivide (int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

StrumStroke strokeOf (PatternStepKind kind)
{
    switch (kind)
    {
    case PatternStepKind::up:
        return StrumStroke::up;
    case PatternStepKind::mutedDown:
        return StrumStroke::mutedDown;
    case PatternStepKind::mutedUp:
        return StrumStroke::mutedUp;
    default:
        break;
    }
    return StrumStroke::down;
}

// The k-th struck string from the lowest, counting round again past the top.
int struckString (const ChordVoicing& voicing, int k)
{
    const auto struck = voicing.struckCount();
    // With four struck strings, k = 5 gives 1, the second lowest of them. The remainder needs at
    // least one struck string, which playStep checks beforehand.
    auto wanted = k % struck;
    for (int s = 0; s < stringCount; ++s)
        if (voicing.strikes (s) && wanted-- == 0)
            return s;
    return -1;
}
} // namespace

void StrumPatternPlayer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void StrumPatternPlayer::reset()
{
    running = false;
    nextStep = 0;
    shownStep = -1;
    blockStartQuarterNotes = 0.0;
    blockLength = 0;
    dueSample = 0;
    chordVelocity = 0.0f;
    hasPlayedVoicing = false;
}

double StrumPatternPlayer::stepsPerQuarterNote() const { return (double)gridStepsPerQuarterNote (pattern().grid) * speedFactor (settings.speed); }

// Swing stretches the first of each pair of runs and shortens the second; the
// pair's start stays on the grid.
double StrumPatternPlayer::quarterNotesOfStep (int64_t step) const
{
    const auto unit = (int64_t)pattern().swingSteps;
    auto position = (double)step;
    if (unit > 0)
    {
        // With swing 0.6 and runs of two steps, steps 0 to 4 fall at 0, 1.2, 2.4, 3.2 and 4; swing
        // 0.5 leaves them on the grid.
        const auto pairStart = floorDivide (step, 2 * unit) * 2 * unit;
        const auto intoPair = (double)(step - pairStart);
        const auto u = (double)unit;
        const auto swung = intoPair < u ? intoPair * 2.0 * settings.swing : 2.0 * u * settings.swing + (intoPair - u) * 2.0 * (1.0 - settings.swing);
        position = (double)pairStart + swung;
    }
    return position / stepsPerQuarterNote();
}

int64_t StrumPatternPlayer::firstStepFrom (double quarterNotes) const
{
    // Half a sample of leeway matches the rounding in findDueSample, so a step that rounds to this
    // very sample still counts.
    const auto earliest = quarterNotes - 0.5 * quarterNotesPerSample;
    // Swing delays steps, so one at or below the grid position may still lie ahead; the search
    // starts early and walks forward.
    auto step = (int64_t)std::floor (quarterNotes * stepsPerQuarterNote()) - 2;
    while (quarterNotesOfStep (step) < earliest)
        ++step;
    return step;
}

// Judged on the unswung grid, whatever the swing does to the step's sounding time.
bool StrumPatternPlayer::fallsOnBeat (int64_t step) const
{
    const auto quarterNotes = (double)step / stepsPerQuarterNote();
    return std::abs (quarterNotes - std::round (quarterNotes)) < 1.0e-9;
}

void StrumPatternPlayer::findDueSample()
{
    // A dueSample equal to blockLength means that no step is due in this block.
    dueSample = blockLength;
    if (!running)
        return;
    // A step that rounds to the block's end waits for the next block; one already past plays at
    // sample 0.
    const auto samples = std::floor ((quarterNotesOfStep (nextStep) - blockStartQuarterNotes) / quarterNotesPerSample + 0.5);
    dueSample = (int)std::clamp (samples, 0.0, (double)blockLength);
}

void StrumPatternPlayer::beginBlock (const PatternSettings& newSettings, const SongPosition& position, int blockSamples)
{
    const auto timingChanged = newSettings.pattern != settings.pattern || newSettings.speed != settings.speed;
    // Needs the old tempo and block length, so it comes before both are replaced below.
    const auto lastEnd = blockStartQuarterNotes + (double)blockLength * quarterNotesPerSample;

    settings = newSettings;
    settings.swing = std::clamp (std::isfinite (settings.swing) ? settings.swing : straightSwing, straightSwing, hardestSwing);
    if (settings.pattern < 0 || settings.pattern >= StrumPattern::count)
    {
        settings.pattern = -1;
        running = false;
    }

    const auto tempo = std::isfinite (position.beatsPerMinute) && position.beatsPerMinute > 0.0 ? position.beatsPerMinute : tempoWithoutHostBeatsPerMinute;
    quarterNotesPerSample = tempo / (60.0 * sampleRate);
    blockLength = blockSamples;

    const auto songRuns = position.transportRunning && std::isfinite (position.quarterNotes);
    blockStartQuarterNotes = songRuns ? position.quarterNotes : lastEnd;
    // At 120 beats a minute and 48000 Hz a sample is 1/24000 quarter note, so a gap above 1/12000
    // is a jump. Smaller drift keeps nextStep, and no step is repeated or skipped.
    const auto jumped = songRuns && (!followingSong || std::abs (position.quarterNotes - lastEnd) > jumpToleranceSamples * quarterNotesPerSample);
    followingSong = songRuns;

    // Another pattern or speed can change the grid that nextStep counts in, so the old number
    // would point to a different time.
    if (running && (jumped || timingChanged))
        nextStep = firstStepFrom (blockStartQuarterNotes);
    findDueSample();
}

void StrumPatternPlayer::chordKeyPressed (int sample, float velocity)
{
    // Set even while the pattern runs, so a later key changes the loudness of the coming steps
    // without restarting it.
    chordVelocity = velocity;
    if (settings.pattern < 0 || running)
        return;

    running = true;
    hasPlayedVoicing = false;
    if (followingSong)
    {
        nextStep = firstStepFrom (blockStartQuarterNotes + (double)sample * quarterNotesPerSample);
    }
    else
    {
        // Puts quarter note 0 at the key's own sample: for sample 100 the block starts 100 samples
        // before zero, and step 0 is due at 100.
        blockStartQuarterNotes = -(double)sample * quarterNotesPerSample;
        nextStep = 0;
    }
    findDueSample();
}

void StrumPatternPlayer::playDueSteps (int sample, bool chordKeysHeld, StrumPlayer& player, const StrumSettings& strum, StringBank& bank)
{
    while (running && dueSample <= sample && dueSample < blockLength)
    {
        // Keys are looked at only when a step is due, so a chord change with a short gap between
        // steps keeps the pattern going.
        if (!chordKeysHeld)
        {
            running = false;
            findDueSample();
            return;
        }
        playStep (nextStep, player, strum, bank);
        ++nextStep;
        findDueSample();
    }
}

void StrumPatternPlayer::playStep (int64_t step, StrumPlayer& player, const StrumSettings& strum, StringBank& bank)
{
    const auto& written = pattern();
    shownStep = (int)(step - floorDivide (step, stepCount (written)) * stepCount (written));
    const auto played = patternStep (written, shownStep);
    const auto velocity = chordVelocity * accentVelocityShare[(size_t)played.accent];

    if (played.kind == PatternStepKind::rest || played.kind == PatternStepKind::tie)
        return;
    if (played.kind == PatternStepKind::damp)
    {
        bank.dampAll();
        return;
    }

    // Otherwise a chord changed between beats waits, and the strokes go on with the voicing taken
    // earlier.
    if (!hasPlayedVoicing || settings.chordChange == ChordChange::nextStep || fallsOnBeat (step))
    {
        playedVoicing = player.currentVoicing (strum);
        hasPlayedVoicing = true;
    }
    if (playedVoicing.struckCount() == 0)
        return;

    switch (played.kind)
    {
    case PatternStepKind::bass:
        player.pickString (struckString (playedVoicing, 0), velocity, playedVoicing, strum, bank);
        break;
    case PatternStepKind::alternateBass:
        // A voicing with a single struck string has no second one, so its bass string is played
        // again.
        player.pickString (struckString (playedVoicing, std::min (1, playedVoicing.struckCount() - 1)), velocity, playedVoicing, strum, bank);
        break;
    case PatternStepKind::string:
        player.pickString (struckString (playedVoicing, played.stringNumber - 1), velocity, playedVoicing, strum, bank);
        break;
    default:
        player.strikeVoicing (strokeOf (played.kind), velocity, playedVoicing, strum, bank);
        break;
    }
}
} // namespace dunmere
