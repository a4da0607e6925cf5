#include "engine/EngineTestSupport.h"
#include "engine/modes/ModeLaws.h"

#include <gtest/gtest.h>

namespace dunmere
{
TEST (StringTuning, OpenStringStiffnessFallsFromLowToHighString)
{
    const float expected[] { 1.8470e-4f, 1.5952e-4f, 1.3778e-4f, 1.1899e-4f, 1.0277e-4f, 8.8765e-5f };
    for (int s = 0; s < 6; ++s)
    {
        EXPECT_NEAR (openStiffness (s), expected[s], expected[s] * 1e-4) << "string " << s;
        EXPECT_FLOAT_EQ (inharmonicity (s, openNote (s)), openStiffness (s)) << "string " << s;
    }
}

TEST (StringTuning, OpenNotesAreStandardTuning)
{
    const int expected[] { 40, 45, 50, 55, 59, 64 };
    const double hz[] { 82.407, 110.000, 146.832, 195.998, 246.942, 329.628 };
    for (int s = 0; s < 6; ++s)
    {
        EXPECT_EQ (openNote (s), expected[s]);
        EXPECT_NEAR (pitchToFrequency (openNote (s)), hz[s], 1e-3);
    }
}

TEST (StringTuning, PlayableRangeIsNote33UpToTheTopFret)
{
    struct Case
    {
        int string;
        int note;
        bool playable;
    };
    const Case cases[] { { 0, 32, false }, { 0, 33, true },  { 5, 33, true }, { 0, 62, true }, { 0, 63, false },
                         { 5, 86, true },  { 5, 87, false }, { 4, 81, true }, { 4, 82, false } };
    for (const auto& c : cases)
        EXPECT_EQ (isPlayable (c.string, c.note), c.playable) << "string " << c.string << " note " << c.note;
}

TEST (StringTuning, FrettingShortensAndStiffensTheString)
{
    EXPECT_DOUBLE_EQ (vibratingLength (0, 52.0), scaleLengthMetres / 2.0);
    EXPECT_NEAR (inharmonicity (0, 52.0), openStiffness (0) * 4.0f, 1e-9);
    EXPECT_NEAR (vibratingLength (2, 57.0), scaleLengthMetres * std::pow (2.0, -7.0 / 12.0), 1e-12);
}

TEST (StringTuning, SlackenedStringKeepsItsLengthButStiffens)
{
    // Note 33 on the low E: seven semitones slack.
    EXPECT_DOUBLE_EQ (vibratingLength (0, 33.0), scaleLengthMetres);
    EXPECT_NEAR (inharmonicity (0, 33.0) / openStiffness (0), 2.2449f, 1e-4);
    // Far below the open note the stiffness stops rising at ten times its open value.
    EXPECT_FLOAT_EQ (inharmonicity (5, 33.0), openStiffness (5) / 0.1f);
}

TEST (StringTuning, SmootherStepIsFlatAtBothEnds)
{
    EXPECT_EQ (smootherStep (-1.0f), 0.0f);
    EXPECT_EQ (smootherStep (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (smootherStep (0.5f), 0.5f);
    EXPECT_EQ (smootherStep (1.0f), 1.0f);
    EXPECT_EQ (smootherStep (2.0f), 1.0f);
    EXPECT_LT (smootherStep (0.01f), 1e-5f);
    EXPECT_GT (smootherStep (0.99f), 1.0f - 1e-5f);
}

TEST (StringTuning, EveryTuningSlackensOrKeepsEachString)
{
    const std::array<int, 6> dropD { 38, 45, 50, 55, 59, 64 };
    const std::array<int, 6> openG { 38, 43, 50, 55, 59, 62 };
    EXPECT_EQ (describe (Tuning::dropD).openNotes, dropD);
    EXPECT_EQ (describe (Tuning::openG).openNotes, openG);
    for (const auto& tuning : tuningDescriptions)
        for (int s = 0; s < stringCount; ++s)
            EXPECT_LE (tuning.openNotes[(size_t)s], openNote (s)) << tuning.name << " string " << s;
}

TEST (StringTuning, StandardSetupIsTheStandardString)
{
    for (int s = 0; s < stringCount; ++s)
        for (const auto pitch : { 33.0, 37.5, (double)openNote (s), openNote (s) + 7.25, openNote (s) + 22.0 })
        {
            const auto setup = StringSetup::standard (s);
            EXPECT_EQ (vibratingLength (setup, pitch), vibratingLength (s, pitch));
            EXPECT_EQ (inharmonicity (setup, pitch), inharmonicity (s, pitch));
            for (int note = 30; note < 90; ++note)
                EXPECT_EQ (setup.isPlayable (note), isPlayable (s, note));
        }
}

TEST (StringTuning, RetunedStringIsSlackenedNotTransposed)
{
    // The low string tuned down to D: full length and the slackened stiffness
    // of a low E let down a whole tone; fretted at its second fret it is as
    // short as a fretted E string at its second fret, but keeps the slack.
    const StringSetup dropped { 0, 38, 0 };
    EXPECT_EQ (vibratingLength (dropped, 38.0), scaleLengthMetres);
    EXPECT_FLOAT_EQ (inharmonicity (dropped, 38.0), inharmonicity (0, 38.0));
    EXPECT_NEAR (inharmonicity (dropped, 38.0) / openStiffness (0), std::pow (2.0, 2.0 / 6.0), 1e-5);
    EXPECT_NEAR (vibratingLength (dropped, 40.0), vibratingLength (0, 42.0), 1e-12);
    EXPECT_NEAR (inharmonicity (dropped, 40.0), inharmonicity (0, 42.0) * std::pow (2.0, 2.0 / 6.0), 1e-9);
    EXPECT_NEAR (slackFactor (dropped, 40.0), std::pow (2.0, 1.0 / 6.0), 1e-5);
    EXPECT_EQ (slackFactor (StringSetup::standard (0), 40.0), 1.0f);

    // A capo shortens like a fret and ends the slack range.
    const StringSetup capoed { 0, 40, 5 };
    EXPECT_EQ (capoed.openNote(), 45);
    EXPECT_EQ (capoed.lowestNote(), 45);
    EXPECT_FALSE (capoed.isPlayable (44));
    EXPECT_TRUE (capoed.isPlayable (62));
    EXPECT_FALSE (capoed.isPlayable (63));
    EXPECT_NEAR (vibratingLength (capoed, 45.0), vibratingLength (0, 45.0), 1e-12);
}

TEST (StringTuning, EachTuningsOpenStringsSoundAtTheirPitch)
{
    constexpr double rate = 44100.0;
    for (const auto& tuning : tuningDescriptions)
        for (int s = 0; s < stringCount; ++s)
        {
            const auto note = tuning.openNotes[(size_t)s];
            auto voice = settledTunedVoice (s, note, 0, note, rate);
            const auto signal = renderVoice (voice, 16384);
            const auto expected = pitchToFrequency (note);
            EXPECT_NEAR (centsBetween (estimatePeakFrequency (signal, expected, rate), expected), 0.0, 2.0) << tuning.name << " string " << s;
        }
}

TEST (StringTuning, RetunedStringsPartialsFollowItsTensionAndLength)
{
    // The Drop D low string playing E at its second fret against the standard
    // low E playing it open: same pitch from less tension on a shorter length,
    // so a stiffer string whose 12th partial, measured in the signal, is
    // stretched further above the harmonic.
    constexpr double rate = 44100.0;
    constexpr int n = 12;
    const auto f0 = pitchToFrequency (40.0);
    auto stretchOf = [&] (StringVoice voice)
    {
        const auto signal = renderVoice (voice, 32768);
        return centsBetween (estimatePeakFrequency (signal, n * f0 * 1.01, rate, 40.0), n * f0);
    };
    const auto standardStretch = stretchOf (settledTunedVoice (0, 40, 0, 40, rate));
    const auto droppedStretch = stretchOf (settledTunedVoice (0, 38, 0, 40, rate));
    const auto expected = [&] (float stiffness) { return centsBetween (partialFrequency ((float)n, (float)f0, stiffness), n * f0); };
    EXPECT_NEAR (standardStretch, expected (inharmonicity (0, 40.0)), 1.0);
    EXPECT_NEAR (droppedStretch, expected (inharmonicity (StringSetup { 0, 38, 0 }, 40.0)), 1.0);
    EXPECT_GT (droppedStretch - standardStretch, 3.0);
}
} // namespace dunmere
