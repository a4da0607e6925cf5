#include "engine/rig/ToneStack.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace dunmere
{
namespace
{
constexpr double maximumKnob = 10.0;
constexpr double audioTaperBase = 81.0; // (81^0.5 - 1) / (81 - 1) = 10 % at mid rotation
constexpr int rootIterations = 100;

// The roots of 1 + a1 s + a2 s^2 + a3 s^3, all real and negative for an RC
// network. Newton's method from s = 0, right of every root, walks straight
// down to the root nearest zero; the quadratic left after dividing it out
// gives the other two.
void realPoles (const ToneStackResponse& h, double (&poles)[3])
{
    auto s = 0.0;
    for (int i = 0; i < rootIterations; ++i)
    {
        const auto p = 1.0 + s * (h.a1 + s * (h.a2 + s * h.a3));
        const auto slope = h.a1 + s * (2.0 * h.a2 + s * 3.0 * h.a3);
        const auto step = p / slope;
        s -= step;
        if (std::abs (step) <= 1e-15 * std::abs (s))
            break;
    }

    // a3 s^2 + c1 s + c0 is what remains.
    const auto c1 = h.a2 + s * h.a3;
    const auto c0 = h.a1 + s * c1;
    const auto discriminant = std::max (0.0, c1 * c1 - 4.0 * h.a3 * c0);
    const auto q = -0.5 * (c1 + std::sqrt (discriminant));
    poles[0] = s;
    poles[1] = q / h.a3;
    poles[2] = c0 / q;
}
} // namespace

double audioTaperPosition (double knob)
{
    const auto rotation = std::clamp (knob / maximumKnob, 0.0, 1.0);
    return (std::pow (audioTaperBase, rotation) - 1.0) / (audioTaperBase - 1.0);
}

ToneStackPots potsForKnobs (double treble, double middle, double bass)
{
    return { audioTaperPosition (treble), audioTaperPosition (middle), audioTaperPosition (bass) };
}

ToneStackResponse toneStackResponse (const ToneStackComponents& parts, const ToneStackPots& pots)
{
    const auto [r1, r2, r3, r4, c1, c2, c3] = parts;
    const auto t = pots.treble;
    const auto m = pots.middle;
    const auto l = pots.bass;

    ToneStackResponse h {};
    h.b1 = t * c1 * r1 + m * c3 * r3 + l * (c1 * r2 + c2 * r2) + (c1 * r3 + c2 * r3);
    h.b2 = t * (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4) - m * m * (c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) +
           m * (c1 * c3 * r1 * r3 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) + l * (c1 * c2 * r1 * r2 + c1 * c2 * r2 * r4 + c1 * c3 * r2 * r4) +
           l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) + (c1 * c2 * r1 * r3 + c1 * c2 * r3 * r4 + c1 * c3 * r3 * r4);
    const auto c123 = c1 * c2 * c3;
    h.b3 = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - m * m * c123 * (r1 * r3 * r3 + r3 * r3 * r4) + m * c123 * (r1 * r3 * r3 + r3 * r3 * r4) +
           t * c123 * r1 * r3 * r4 - t * m * c123 * r1 * r3 * r4 + t * l * c123 * r1 * r2 * r4;
    h.a1 = (c1 * r1 + c1 * r3 + c2 * r3 + c2 * r4 + c3 * r4) + m * c3 * r3 + l * (c1 * r2 + c2 * r2);
    h.a2 = m * (c1 * c3 * r1 * r3 - c2 * c3 * r3 * r4 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) + l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) -
           m * m * (c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3) + l * (c1 * c2 * r2 * r4 + c1 * c2 * r1 * r2 + c1 * c3 * r2 * r4 + c2 * c3 * r2 * r4) +
           (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4 + c1 * c2 * r3 * r4 + c1 * c2 * r1 * r3 + c1 * c3 * r3 * r4 + c2 * c3 * r3 * r4);
    h.a3 = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - m * m * c123 * (r1 * r3 * r3 + r3 * r3 * r4) +
           m * c123 * (r3 * r3 * r4 + r1 * r3 * r3 - r1 * r3 * r4) + l * c123 * r1 * r2 * r4 + c123 * r1 * r3 * r4;
    return h;
}

void ToneStack::prepare (double sampleRate)
{
    rate = sampleRate;
    reset();
}

void ToneStack::reset()
{
    lowestPole.reset();
    std::fill (std::begin (state), std::end (state), 0.0f);
}

void ToneStack::setCircuit (const ToneStackComponents& parts, const ToneStackPots& pots)
{
    const auto h = toneStackResponse (parts, pots);
    double poles[3];
    realPoles (h, poles);

    // Trapezoidal integrators: an integrator of gain w per second becomes
    // w / (2 rate) per sample, which is the bilinear transform without
    // prewarping.
    const auto integrator = 0.5 / rate;
    const auto g1 = -poles[0] * integrator;
    lowestPole.setIntegratorGain (g1);

    // (b1 + b2 s + b3 s^2) / (a3 (s - p2) (s - p3)), with s = w0 s' and
    // (s - p2) (s - p3) = w0^2 (s'^2 + k s' + 1).
    const auto w0 = std::sqrt (poles[1] * poles[2]);
    const auto k = -(poles[1] + poles[2]) / w0;
    const auto g = w0 * integrator;
    const auto a1 = 1.0 / (1.0 + g * (g + k));
    svfA1 = (float)a1;
    svfA2 = (float)(g * a1);
    svfA3 = (float)(g * g * a1);
    svfKeep0 = (float)(2.0 * a1 - 1.0);
    svfFeed0 = (float)(2.0 * g * a1);
    damping = (float)k;
    lowMix = (float)(h.b1 / (h.a3 * w0 * w0));
    bandMix = (float)(h.b2 / (h.a3 * w0));
    highMix = (float)(h.b3 / h.a3);
}
} // namespace dunmere
