/*
 * Computes a string's mode coefficients and advances its modes one at a time in plain scalar code,
 * as the yardstick for the vectorised kernels. referenceRefresh turns the voice's pitch,
 * articulation and glide into a decay, a rotation and a pickup coupling for both polarisations of
 * a mode, using the circuit functions defined here. referenceAdvance then steps those modes by one
 * sample and sums their output. Intermediate roundings to float are part of the result, since the
 * kernels are compared within a few units in the last place.
 */
#include "engine/modes/ScalarReference.h"
#include "engine/modes/ModeLaws.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dunmere
{
namespace
{
constexpr float pi = 3.1415927f;
const Complex j { 0.0, 1.0 };

// Maps a knob from 0 to 10 onto 0 to 1 and holds anything outside at the nearer end, so 12 counts
// as 10.
double referenceKnobFraction (float knob) { return std::clamp ((double)knob / 10.0, 0.0, 1.0); }
double referenceVolumeTaper (float knob) { return std::pow (referenceKnobFraction (knob), volumeTaperExponent); }

double sourceGain (int coil, const PickupControls& controls, float position)
{
    return referenceVolumeTaper (coil == neckCoil ? controls.neckVolume : controls.bridgeVolume) * (double)(position * pickupLevels[(size_t)coil]);
}

Complex singlePickupTransfer (int coil, const PickupControls& controls, double omega)
{
    return 1.0 / (1.0 + coilImpedance (coil, omega) * loadAdmittance (controls, omega, coil == bridgeCoil, coil == neckCoil));
}

// The arguments low and high name the two ends of the string range, not the smaller and larger
// value: the b2 pair in modeDecay falls from 0.00043 to 0.00038.
float geo (int stringIndex, float low, float high) { return geometricInterpolation (low, high, stringPosition (stringIndex)); }

// Adds up the mode's decay rate per second. Body, string and extra damping apply to every
// articulation; palm mute, dead note and a running glide add their own terms on top.
float modeDecay (const StringVoice& v, int n, float fn, double length)
{
    const auto i = v.stringIndex;
    const auto palm = v.note.articulation == Articulation::palmMute;
    const auto b1 = palm ? geo (i, 0.6547931f, 3.0980523f) : geo (i, 0.34707192f, 0.994803f);
    const auto b2 = palm ? geo (i, 0.0010753012f, 0.00094581046f) : geo (i, 0.00043012048f, 0.00037832418f);
    const auto edge = palm ? geo (i, 0.68382484f, 4.6738873f) : 0.0f;
    // Two contact points 16 mm and 28 mm along the string, as fractions of its sounding length: on
    // 0.64 m the first is 0.025.
    const auto pA = (float)std::clamp (0.016 / length, 0.001, 0.95);
    const auto pB = (float)std::clamp (0.028 / length, 0.001, 0.95);
    // The b2 term grows with the square of the wavenumber, so the second harmonic gets four times
    // the first one's share.
    const auto wavenumber = (double)n * std::numbers::pi / length;
    const auto k2 = (float)(wavenumber * wavenumber);

    auto s = bodyDamping (fn, bodyScale (i)) + (b2 * k2 + b1 + v.extraDamping);
    if (palm)
    {
        // The squared mode shape at the two contact points: a harmonic with a node there is hardly
        // damped by this term.
        const auto sb = std::sin ((float)n * pi * pB);
        const auto sa = std::sin ((float)n * pi * pA);
        s += geo (i, 3.0f, 6.8f);
        s += (sb * sb + sa * sa) * 0.5f * (geo (i, 7.5f, 13.0f) + edge);
        s += geo (i, 0.03f, 0.055f) * std::pow ((float)std::max (n, 1), 1.08f);
    }
    else if (v.note.articulation == Articulation::deadNote)
    {
        s += k2 * 0.00075f + 38.0f;
    }
    // The length check also keeps the division below from dividing by zero.
    if (v.glide.running && v.glide.length > 0)
    {
        const auto e = std::clamp ((float)v.glide.position / (float)v.glide.length, 0.0f, 1.0f);
        // (1 - e) * 4e is a hump that reaches 1 half way through the glide, so the bracket runs
        // from 3.5 up to 10.5 and back. For harmonic 1 at the middle of an ordinary glide that
        // adds 0.235 * 10.5 * 0.55, about 1.36.
        s += (std::sqrt ((float)n) * 0.055f + 0.18f) * (((1.0f - e) * (e * 4.0f)) * 7.0f + 3.5f) * (v.glide.slidingOff ? 1.0f : 0.55f);
    }
    return s;
}

// References into one polarisation's fields of a StringMode, so that setOscillator can fill
// either. The mode must outlive it, and callers list the fields in exactly this order.
struct Oscillator
{
    float& cosine;
    float& sine;
    float& radius;
    float& decay;
    float& omega;
    float& couplingRe;
    float& couplingIm;
};

void setOscillator (Oscillator o, float decay, float omega, Complex coupling, double sampleRate)
{
    o.decay = decay;
    o.omega = omega;
    // The amplitude left after one sample: a decay of 48 per second at 48 kHz gives exp(-0.001),
    // about 0.9990.
    o.radius = std::exp (-decay / (float)sampleRate);
    o.cosine = (float)std::cos (omega / sampleRate);
    o.sine = (float)std::sin (omega / sampleRate);
    o.couplingRe = (float)coupling.real();
    o.couplingIm = (float)coupling.imag();
}

// One polarisation: new state, and its velocity's read-out.
float advance (float& x, float& y, float co, float si, float r, float sigma, float w, float a, float b, float& energy)
{
    // Both new values need the old x and y, so neither may be stored before the other is computed.
    const auto xn = (co * x - si * y) * r;
    const auto yn = (si * x + co * y) * r;
    x = xn;
    y = yn;
    // The state turns and decays as exp((-sigma + jw)t), so its velocity is the state times
    // (-sigma + jw). The return value is the real part of that velocity times the coupling a + jb.
    const auto vr = -sigma * xn - w * yn;
    const auto vi = w * xn - sigma * yn;
    energy = std::abs (xn) + std::abs (yn);
    return vr * a - vi * b;
}
} // namespace

Complex coilImpedance (int coil, double omega)
{
    const auto& c = pickupCoils[(size_t)std::clamp (coil, 0, 1)];
    const auto series = (double)c.resistance + j * omega * (double)c.inductance;
    // Winding resistance and inductance in series, with the coil's own capacitance across them.
    // That capacitance helps to set the resonance.
    return 1.0 / (1.0 / series + j * omega * (double)c.capacitance);
}

Complex toneAdmittance (int coil, const PickupControls& controls, double omega)
{
    const auto tau = referenceKnobFraction (coil == neckCoil ? controls.neckTone : controls.bridgeTone);
    // The pot's share, a fixed resistor and the capacitor in series. Turning the tone down removes
    // resistance and lets the capacitor shunt more of the highs. omega must not be zero, as the
    // capacitor term divides by it.
    return 1.0 / (tau * tonePotOhms + toneSeriesOhms + 1.0 / (j * omega * toneCapacitance));
}

// Parallel branches add as admittances. The volume setting does not enter the load, just the
// source gain.
Complex loadAdmittance (const PickupControls& controls, double omega, bool bridgeOn, bool neckOn)
{
    auto y = inputConductance + j * omega * cableCapacitance;
    if (bridgeOn)
        y += volumePotConductance + toneAdmittance (bridgeCoil, controls, omega);
    if (neckOn)
        y += volumePotConductance + toneAdmittance (neckCoil, controls, omega);
    return y;
}

float positionResponse (int harmonic, double lengthMetres, int coil)
{
    const auto centre = pickupCentreMetres[(size_t)std::clamp (coil, 0, 1)];
    // Keeps both coils on the string when it is fretted so short that a coil would lie beyond its
    // end.
    const auto x1 = std::clamp ((centre - coilOffsetMetres) / lengthMetres, 0.001, 0.999);
    const auto x2 = std::clamp ((centre + coilOffsetMetres) / lengthMetres, 0.001, 0.999);
    const auto modeAngle = (double)harmonic * std::numbers::pi;
    const auto pair = ((float)std::sin (modeAngle * x2) + (float)std::sin (modeAngle * x1)) * 0.5f;
    const auto a = (float)(apertureMetres / lengthMetres * modeAngle * 0.5);
    // Averages the mode over the width the coil senses; near zero sin(a) / a would become 0 / 0,
    // and its limit is 1.
    const auto aperture = std::abs (a) < 1e-7f ? 1.0f : std::sin (a) / a;
    return pair * aperture;
}

Complex pickupCoupling (int pickup, const PickupControls& controls, int harmonic, double lengthMetres, double omega)
{
    const auto bridgeSource = sourceGain (bridgeCoil, controls, positionResponse (harmonic, lengthMetres, bridgeCoil));
    const auto neckSource = sourceGain (neckCoil, controls, positionResponse (harmonic, lengthMetres, neckCoil));
    switch (pickup)
    {
    case bridgePickup:
        return bridgeSource * singlePickupTransfer (bridgeCoil, controls, omega);
    case neckPickup:
        return neckSource * singlePickupTransfer (neckCoil, controls, omega);
    case bothPickups:
    {
        // Both sources drive one node through their own coils, so the output is the sum of source
        // times admittance over the total admittance. A pickup at volume 0 adds no signal, but its
        // coil stays in the total and still loads the other.
        const auto bridgeAdmittance = 1.0 / coilImpedance (bridgeCoil, omega);
        const auto neckAdmittance = 1.0 / coilImpedance (neckCoil, omega);
        const auto total = bridgeAdmittance + neckAdmittance + loadAdmittance (controls, omega, true, true);
        return bridgeSource * bridgeAdmittance / total + neckSource * neckAdmittance / total;
    }
    default:
        return {};
    }
}

// Leaves the voice untouched and returns copies of its modes with new coefficients. The oscillator
// states are carried over from the voice, so a caller that advances the copies must write them
// back before refreshing again.
std::vector<StringMode> referenceRefresh (const StringVoice& v, int pickup, const PickupControls& controls)
{
    std::vector<StringMode> modes;
    const auto i = v.stringIndex;
    const auto p = v.currentPitch();
    const auto length = vibratingLength (i, p);
    const auto stiffness = inharmonicity (i, p);
    // Pitch counts semitones with 69 at 440 Hz, so 57 gives 220 Hz.
    const auto f0 = (float)(440.0 * std::pow (2.0, ((double)p - 69.0) / 12.0));
    const auto t = (float)i / 5.0f;
    // From string 0 to string 5 the second polarisation decays 1.035 to 1.06 times as fast as the
    // first.
    const auto ratio2 = t * 0.025f + 1.035f;
    const auto detune = t * 0.18f + 0.48f;

    for (int k = 0; k < v.modeCount; ++k)
    {
        auto m = v.modes.get (k);
        const auto n = m.harmonic;
        const auto fn = partialFrequency ((float)n, f0, stiffness);
        const auto s = modeDecay (v, n, fn, length);

        const auto omega1 = fn * 6.2831855f;
        // The fade scales just the coupling, so it changes how much of the mode is heard and not
        // how the mode itself rings.
        const auto coupling1 = pickupCoupling (pickup, controls, n, length, omega1) * (double)nyquistFade ((float)(fn / v.sampleRate));
        setOscillator ({ m.rotation1Cos, m.rotation1Sin, m.radius1, m.decay1, m.omega1, m.coupling1Re, m.coupling1Im }, s, omega1, coupling1, v.sampleRate);

        // Cents to a frequency ratio: harmonic 1 on string 0 is detuned by 0.498 cents, a factor
        // of about 1.00029, which makes the two polarisations beat slowly.
        const auto z = std::pow (2.0f, (std::sqrt ((float)n) * 0.018f + detune) / 1200.0f);
        const auto f2 = z * fn;
        const auto omega2 = f2 * 6.2831855f;
        const auto coupling2 = pickupCoupling (pickup, controls, n, length, omega2) * (double)nyquistFade ((float)(f2 / v.sampleRate)) * (double)0.3f;
        setOscillator (
            { m.rotation2Cos, m.rotation2Sin, m.radius2, m.decay2, m.omega2, m.coupling2Re, m.coupling2Im }, ratio2 * s, omega2, coupling2, v.sampleRate);
        modes.push_back (m);
    }
    return modes;
}

// Moves the states in place and reads the output from the new ones; the coefficients stay as the
// last refresh left them.
ReferenceSums referenceAdvance (std::vector<StringMode>& modes)
{
    ReferenceSums sums;
    for (auto& m : modes)
    {
        // advance overwrites its energy argument instead of adding to it, so each polarisation
        // needs its own variable. The second then counts 0.3, the same weight its coupling
        // carries.
        float e1 = 0.0f;
        float e2 = 0.0f;
        sums.out += advance (m.state1Re, m.state1Im, m.rotation1Cos, m.rotation1Sin, m.radius1, m.decay1, m.omega1, m.coupling1Re, m.coupling1Im, e1);
        sums.out += advance (m.state2Re, m.state2Im, m.rotation2Cos, m.rotation2Sin, m.radius2, m.decay2, m.omega2, m.coupling2Re, m.coupling2Im, e2);
        sums.energy += e1 + 0.3f * e2;
    }
    return sums;
}
} // namespace dunmere
