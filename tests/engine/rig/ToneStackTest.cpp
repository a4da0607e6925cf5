// The tone stack against the circuit itself: the reference solves the
// network's node equations at each frequency, so it shares nothing with the
// filter's coefficient formulas.
#include "engine/rig/ToneStack.h"
#include "engine/rig/AmpRates.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace dunmere
{
namespace
{
using Complex = std::complex<double>;

// Nodes of the stack; the input is driven with 1 V, ground is 0 V.
enum Node
{
    trebleTop,   // the treble cap's far end, top of the treble pot
    output,      // the treble wiper
    trebleFoot,  // bottom of the treble pot, top of the bass pot, the bass cap's far end
    slope,       // the slope resistor's far end, where both big caps meet
    middleTop,   // the bass pot's far end, top of the middle pot
    middleWiper, // the middle wiper, the middle cap's far end
    nodeCount,
    input,
    ground
};

struct Branch
{
    Node from, to;
    Complex admittance;
};

// A wiper at the very end of a track shorts it: a milliohm stands in.
double resistance (double ohms) { return std::max (ohms, 1e-3); }

Complex circuitResponse (const ToneStackComponents& c, const ToneStackPots& pots, double hz)
{
    const Complex s (0.0, 2.0 * std::numbers::pi * hz);
    const Branch branches[] {
        { input, trebleTop, s * c.c1 },
        { trebleTop, output, 1.0 / resistance ((1.0 - pots.treble) * c.r1) },
        { output, trebleFoot, 1.0 / resistance (pots.treble * c.r1) },
        { input, slope, 1.0 / c.r4 },
        { slope, trebleFoot, s * c.c2 },
        { slope, middleWiper, s * c.c3 },
        { trebleFoot, middleTop, 1.0 / resistance (pots.bass * c.r2) },
        { middleTop, middleWiper, 1.0 / resistance ((1.0 - pots.middle) * c.r3) },
        { middleWiper, ground, 1.0 / resistance (pots.middle * c.r3) },
    };

    // Kirchhoff's current law at every node: G v = i.
    std::array<std::array<Complex, nodeCount + 1>, nodeCount> g {};
    auto stamp = [&g] (Node a, Node b, Complex y)
    {
        if (a >= nodeCount)
            return;
        g[a][a] += y;
        if (b < nodeCount)
            g[a][b] -= y;
        else if (b == input)
            g[a][nodeCount] += y; // the driven node's current moves to the right side
    };
    for (const auto& branch : branches)
    {
        stamp (branch.from, branch.to, branch.admittance);
        stamp (branch.to, branch.from, branch.admittance);
    }

    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < nodeCount; ++col)
    {
        int best = col;
        for (int row = col + 1; row < nodeCount; ++row)
            if (std::abs (g[row][col]) > std::abs (g[best][col]))
                best = row;
        std::swap (g[col], g[best]);
        for (int row = 0; row < nodeCount; ++row)
            if (row != col)
            {
                const auto factor = g[row][col] / g[col][col];
                for (int k = col; k <= nodeCount; ++k)
                    g[row][k] -= factor * g[col][k];
            }
    }
    return g[output][nodeCount] / g[output][output];
}

// The filter's response at hz from its impulse response, long enough for the
// slowest pole (a few hertz) to have died away.
double filterGainDb (ToneStack& stack, double rate, double hz)
{
    stack.reset();
    const auto length = (int)(1.0 * rate);
    const auto step = std::polar (1.0, -2.0 * std::numbers::pi * hz / rate);
    Complex phasor = 1.0;
    Complex sum = 0.0;
    for (int n = 0; n < length; ++n)
    {
        sum += (double)stack.process (n == 0 ? 1.0f : 0.0f) * phasor;
        phasor *= step;
    }
    return 20.0 * std::log10 (std::abs (sum));
}

struct Voicing
{
    const char* name;
    ToneStackComponents parts;
};

struct Knobs
{
    double treble, middle, bass;
};

// The stack runs inside the oversampled amp: at each host rate it is checked at
// the rate the amp runs it at.
TEST (ToneStack, FollowsTheCircuitWithinHalfADecibelFrom30HzTo10kHzAtEveryRate)
{
    const Voicing voicings[] { { "tweed", tweedToneStack }, { "British", britishToneStack }, { "American clean", americanCleanToneStack } };
    const Knobs settings[] { { 5, 5, 5 }, { 0, 0, 0 }, { 10, 10, 10 }, { 10, 0, 10 }, { 2, 8, 3 } };
    const double hostRates[] { 44100.0, 48000.0, 96000.0, 192000.0 };

    std::vector<double> frequencies;
    for (int k = 0; k <= 25; ++k)
        frequencies.push_back (30.0 * std::pow (2.0, k / 3.0));
    frequencies.push_back (10000.0);

    for (const auto& voicing : voicings)
    {
        double worstDb = 0.0;
        for (const auto hostRate : hostRates)
            for (const auto& knobs : settings)
            {
                const auto pots = potsForKnobs (knobs.treble, knobs.middle, knobs.bass);
                const auto rate = ampRate (hostRate);
                ToneStack stack;
                stack.prepare (rate);
                stack.setCircuit (voicing.parts, pots);
                for (const auto hz : frequencies)
                {
                    const auto expectedDb = 20.0 * std::log10 (std::abs (circuitResponse (voicing.parts, pots, hz)));
                    const auto errorDb = filterGainDb (stack, rate, hz) - expectedDb;
                    worstDb = std::max (worstDb, std::abs (errorDb));
                    EXPECT_LT (std::abs (errorDb), 0.5) << voicing.name << " at " << rate << " Hz, knobs " << knobs.treble << "/" << knobs.middle << "/"
                                                        << knobs.bass << ", " << hz << " Hz: expected " << expectedDb << " dB";
                }
            }
        std::printf ("tone stack %s: worst error %.3f dB\n", voicing.name, worstDb);
    }
}

// The tapers: no turn at all is no resistance, a full turn the whole track,
// mid rotation a tenth of it, and the share never falls as the knob turns up.
TEST (ToneStack, KnobsFollowTheAudioTaper)
{
    EXPECT_DOUBLE_EQ (audioTaperPosition (0.0), 0.0);
    EXPECT_DOUBLE_EQ (audioTaperPosition (10.0), 1.0);
    EXPECT_NEAR (audioTaperPosition (5.0), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ (audioTaperPosition (-3.0), 0.0);
    EXPECT_DOUBLE_EQ (audioTaperPosition (12.0), 1.0);
    for (double knob = 0.0; knob < 10.0; knob += 0.25)
        EXPECT_LT (audioTaperPosition (knob), audioTaperPosition (knob + 0.25));
}
} // namespace
} // namespace dunmere
