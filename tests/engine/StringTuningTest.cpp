/*
 * Pins the string tuning functions to worked numbers: stiffness, open notes, playable range,
 * vibrating length and the smoothing curve. Strings count from 0, the low E at note 40, to 5, the
 * high E at note 64.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

TEST (StringTuning, OpenStringStiffnessFallsFromLowToHighString)
{
    const float expected[] { 1.8470e-4f, 1.5952e-4f, 1.3778e-4f, 1.1899e-4f, 1.0277e-4f, 8.8765e-5f };
    for (int s = 0; s < 6; ++s)
    {
        // The tolerance is a share of the expected value, since these numbers are themselves
        // around 1e-4.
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
    // The top fret is the 22nd: 40 + 22 = 62, 59 + 22 = 81 and 64 + 22 = 86. The lower limit is
    // note 33 on both outer strings.
    const Case cases[] { { 0, 32, false }, { 0, 33, true },  { 5, 33, true }, { 0, 62, true }, { 0, 63, false },
                         { 5, 86, true },  { 5, 87, false }, { 4, 81, true }, { 4, 82, false } };
    for (const auto& c : cases)
        EXPECT_EQ (isPlayable (c.string, c.note), c.playable) << "string " << c.string << " note " << c.note;
}

TEST (StringTuning, FrettingShortensAndStiffensTheString)
{
    EXPECT_DOUBLE_EQ (vibratingLength (0, 52.0), scaleLengthMetres / 2.0);
    // Twelve frets halve the length, and stiffness grows with the inverse square of it, so by
    // four.
    EXPECT_NEAR (inharmonicity (0, 52.0), openStiffness (0) * 4.0f, 1e-9);
    EXPECT_NEAR (vibratingLength (2, 57.0), scaleLengthMetres * std::pow (2.0, -7.0 / 12.0), 1e-12);
}

TEST (StringTuning, SlackenedStringKeepsItsLengthButStiffens)
{
    // Note 33 on the low E: seven semitones slack.
    EXPECT_DOUBLE_EQ (vibratingLength (0, 33.0), scaleLengthMetres);
    // Seven semitones down, the stiffness grows by 2^(14/12) = 2.2449. On string 5, note 33 is 31
    // semitones down, which would give about 36, so the limit of ten applies.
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
    // A straight ramp would give 0.01 here; the flat end keeps it a thousand times smaller.
    EXPECT_LT (smootherStep (0.01f), 1e-5f);
    EXPECT_GT (smootherStep (0.99f), 1.0f - 1e-5f);
}
