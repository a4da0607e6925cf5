#pragma once

#include <array>
#include <cstddef>

namespace dunmere
{
// The rhythm patterns strum mode can play from a held chord (the
// "strum_pattern" parameter, after its "Off"). Each is one or two bars on a
// grid of sixteenths or triplets, written one character a step:
//   D down   U up   d muted down   u muted up   x damp
//   . rest (nothing new is struck; what rings goes on ringing)
//   - tie (the stroke before it is held)
//   B the chord's bass string   A the alternate bass (the next struck string up)
//   1-6 the k-th struck string of the voicing, counted from the lowest
// and one accent mark a step: '.' plain, '>' accented, '^' strongly accented.
namespace StrumPattern
{
enum Index
{
    folkEighths,
    popSixteenths,
    ballad,
    reggaeOffBeat,
    funkSixteenths,
    rockEighths,
    shuffle,
    countryBoomChick,
    waltz,
    sixEight,
    bossa,
    arpeggioUp,
    arpeggioUpDown,
    travisPicking,
    powerChordChug,
    halfTime,
    count
};
} // namespace StrumPattern

enum class PatternGrid
{
    sixteenths, // four steps a quarter note
    triplets    // three steps a quarter note
};

struct StrumPatternDescription
{
    const char* name;
    PatternGrid grid;
    int barQuarterNotes; // 4 for 4/4, 3 for 3/4 and 6/8
    const char* steps;
    const char* accents;
    // Swing pairs runs of this many steps (2: eighths, 1: sixteenths); 0 when
    // the pattern does not swing (triplets already do).
    int swingSteps;
};

inline constexpr std::array<StrumPatternDescription, StrumPattern::count> strumPatternDescriptions { {
    { "Folk 8ths", PatternGrid::sixteenths, 4, "D...D.U...U.D.U.", "^...>.......>...", 2 },
    { "Pop 16ths", PatternGrid::sixteenths, 4, "D.DU.UDUD.DU.UDU", "^...>...^...>...", 1 },
    { "Ballad", PatternGrid::sixteenths, 4, "D-------D---D-U-", "^.......>.......", 2 },
    { "Reggae Off-Beat", PatternGrid::sixteenths, 4, "..Dx..Dx..Dx..Dx", "..^...>...^...>.", 2 },
    { "Funk 16ths", PatternGrid::sixteenths, 4, "DudUdudUDudUdudU", "^..>...>^..>..>.", 1 },
    { "Rock 8ths", PatternGrid::sixteenths, 4, "D.d.d.d.D.d.d.d.", "^...>...^...>...", 2 },
    { "Shuffle", PatternGrid::triplets, 4, "D.UD.UD.UD.U", "^..>..^..>..", 0 },
    { "Country Boom-Chick", PatternGrid::sixteenths, 4, "B...D.U.A...D.U.", "^...>...^...>...", 2 },
    { "Waltz", PatternGrid::sixteenths, 3, "B...D...D...", "^...........", 2 },
    { "6/8", PatternGrid::sixteenths, 3, "D...U.D...U.", "^.....>.....", 0 },
    { "Bossa", PatternGrid::sixteenths, 4, "B..D..D.A.D..D..B.D..D..A..D.D..", "^.......>.......^.......>.......", 0 },
    { "Arpeggio Up", PatternGrid::triplets, 4, "123456123456", "^.....>.....", 0 },
    { "Arpeggio Up-Down", PatternGrid::sixteenths, 4, "1234565432345654", "^...>...^...>...", 1 },
    { "Travis Picking", PatternGrid::sixteenths, 4, "B.5.A.6.B.5.A.6.", "^...>...^...>...", 2 },
    { "Power-Chord Chug", PatternGrid::sixteenths, 4, "dddddddddddddddd", "^...>...^...>...", 1 },
    { "Half-Time", PatternGrid::sixteenths, 4, "D.......d.....U.", "^.......^.......", 2 },
} };

enum class PatternStepKind
{
    down,
    up,
    mutedDown,
    mutedUp,
    rest,
    tie,
    damp,
    bass,
    alternateBass,
    string // the k-th struck string of the voicing
};

struct PatternStep
{
    PatternStepKind kind = PatternStepKind::rest;
    int stringNumber = 0; // of a string step, from 1 (the lowest struck string)
    int accent = 0;       // 0 plain, 1 accented, 2 strongly accented
};

inline constexpr int strongestAccent = 2;

constexpr int gridStepsPerQuarterNote (PatternGrid grid) { return grid == PatternGrid::triplets ? 3 : 4; }

constexpr int stepCount (const StrumPatternDescription& pattern)
{
    int n = 0;
    while (pattern.steps[n] != '\0')
        ++n;
    return n;
}

constexpr int barCount (const StrumPatternDescription& pattern)
{
    return stepCount (pattern) / (pattern.barQuarterNotes * gridStepsPerQuarterNote (pattern.grid));
}

constexpr PatternStep patternStep (const StrumPatternDescription& pattern, int index)
{
    PatternStep step;
    const auto c = pattern.steps[index];
    switch (c)
    {
    case 'D':
        step.kind = PatternStepKind::down;
        break;
    case 'U':
        step.kind = PatternStepKind::up;
        break;
    case 'd':
        step.kind = PatternStepKind::mutedDown;
        break;
    case 'u':
        step.kind = PatternStepKind::mutedUp;
        break;
    case '-':
        step.kind = PatternStepKind::tie;
        break;
    case 'x':
        step.kind = PatternStepKind::damp;
        break;
    case 'B':
        step.kind = PatternStepKind::bass;
        break;
    case 'A':
        step.kind = PatternStepKind::alternateBass;
        break;
    default:
        if (c >= '1' && c <= '6')
        {
            step.kind = PatternStepKind::string;
            step.stringNumber = c - '0';
        }
        break;
    }
    const auto mark = pattern.accents[index];
    step.accent = mark == '^' ? strongestAccent : (mark == '>' ? 1 : 0);
    return step;
}

constexpr const StrumPatternDescription& describe (StrumPattern::Index pattern) { return strumPatternDescriptions[(std::size_t)pattern]; }

static_assert (
    []
    {
        for (const auto& pattern : strumPatternDescriptions)
        {
            const auto steps = stepCount (pattern);
            const auto bar = pattern.barQuarterNotes * gridStepsPerQuarterNote (pattern.grid);
            int accents = 0;
            while (pattern.accents[accents] != '\0')
                ++accents;
            if (accents != steps || steps % bar != 0 || (steps / bar != 1 && steps / bar != 2))
                return false;
            for (int i = 0; i < steps; ++i)
                if (patternStep (pattern, i).kind == PatternStepKind::rest && pattern.steps[i] != '.')
                    return false;
        }
        return true;
    }(),
    "every pattern is one or two whole bars, one accent mark a step, in the step alphabet");
} // namespace dunmere
