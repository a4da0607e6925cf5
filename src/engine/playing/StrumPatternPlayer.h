#pragma once

#include "engine/playing/ChordVoicing.h"
#include "engine/playing/StrumPattern.h"
#include "engine/playing/StrumPlayer.h"

#include <cstdint>

namespace dunmere
{
// The "strum_pattern_speed" parameter's choices: steps at half, the written or
// twice the written rate.
enum class PatternSpeed
{
    half,
    normal,
    twice
};

inline constexpr std::array<const char*, 3> patternSpeedNames { "Half", "Normal", "Double" };

// The "strum_chord_change" parameter's choices: when a newly held chord takes
// over from the one the pattern is playing.
enum class ChordChange
{
    nextStep,
    nextBeat
};

inline constexpr std::array<const char*, 2> chordChangeNames { "Step", "Beat" };

inline constexpr double straightSwing = 0.5;
inline constexpr double hardestSwing = 0.75;
inline constexpr double tempoWithoutHostBeatsPerMinute = 120.0;

// How a pattern plays, read once a block.
struct PatternSettings
{
    int pattern = -1;             // a StrumPattern::Index, or -1: no pattern plays
    double swing = straightSwing; // where the second of a swung pair starts, as a share of the pair
    PatternSpeed speed = PatternSpeed::normal;
    ChordChange chordChange = ChordChange::nextStep;
};

// Where the song is at a block's first sample.
struct SongPosition
{
    bool transportRunning = false; // quarterNotes holds the song's position
    double quarterNotes = 0.0;
    double beatsPerMinute = tempoWithoutHostBeatsPerMinute;
};

// Plays a rhythm pattern from the strum player's chord: locked to the song's
// position while the transport runs, otherwise to a clock of its own started by
// the first chord. The owner renders in runs that end at nextStepSample() and
// calls playDueSteps() at every run's start, after that sample's events.
class StrumPatternPlayer
{
public:
    void prepare (double newSampleRate);
    // Stopped, no chord kept; the next chord starts the pattern afresh.
    void reset();

    void beginBlock (const PatternSettings& settings, const SongPosition& position, int blockSamples);

    // A key of the chord went down at that sample of the block: the pattern
    // starts there if it was stopped, struck at the key's velocity.
    void chordKeyPressed (int sample, float velocity);

    // The block sample the next step falls on, or the block's length.
    int nextStepSample() const { return dueSample; }

    // Plays every step due at or before the sample. A step that finds no chord
    // key held stops the pattern instead; the strings ring on as struck.
    void playDueSteps (int sample, bool chordKeysHeld, StrumPlayer& player, const StrumSettings& strum, StringBank& bank);

    // The pattern's step last played, -1 while stopped.
    int currentStep() const { return running ? shownStep : -1; }

private:
    const StrumPatternDescription& pattern() const { return describe ((StrumPattern::Index)settings.pattern); }
    double stepsPerQuarterNote() const;
    double quarterNotesOfStep (int64_t step) const;
    int64_t firstStepFrom (double quarterNotes) const;
    void findDueSample();
    void playStep (int64_t step, StrumPlayer& player, const StrumSettings& strum, StringBank& bank);
    bool fallsOnBeat (int64_t step) const;

    double sampleRate = 44100.0;
    PatternSettings settings;
    bool running = false;
    bool followingSong = false;
    int64_t nextStep = 0;
    int shownStep = -1;

    double blockStartQuarterNotes = 0.0;
    double quarterNotesPerSample = 0.0;
    int blockLength = 0;
    int dueSample = 0;

    float chordVelocity = 0.0f;
    ChordVoicing playedVoicing;
    bool hasPlayedVoicing = false;
};
} // namespace dunmere
