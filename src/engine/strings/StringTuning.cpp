/*
 * Turns a string's setup and the pitch it is made to sound into a length, a stiffness coefficient
 * and a swing factor. The calls that take a bare string index build the standard setup and hand
 * over to those that take a StringSetup. There the nut note splits the cases: above it a fret
 * shortens the string, below it the whole scale sounds at less tension. The one stored table, the
 * open strings' stiffness, is constant after start-up.
 */
#include "engine/strings/StringTuning.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr std::array<int, stringCount> openNotes { 40, 45, 50, 55, 59, 64 };
constexpr float openStiffnessScale = 1.1275f;
constexpr float lowOpenStiffness = 0.00016380959f;
constexpr float highOpenStiffness = 7.872761e-5f;
constexpr float smallestInterpolated = 1e-12f; // keeps the logarithms finite
constexpr float slackStiffnessFloor = 0.1f;
constexpr double semitonesPerOctave = 12.0;
constexpr double semitonesPerStiffnessOctave = 6.0; // a slack string's stiffness halves every half octave
} // namespace

int openNote (int stringIndex) { return openNotes[(size_t)std::clamp (stringIndex, 0, stringCount - 1)]; }

// openNote clamps the index, so one out of range answers for the nearest string. The low E takes
// 33 to 62 (40 + 22).
bool isPlayable (int stringIndex, int note) { return note >= lowestPlayableNote && note - openNote (stringIndex) <= fretCount; }

double pitchToFrequency (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / semitonesPerOctave); }

float geometricInterpolation (float lowValue, float highValue, float t)
{
    // t is not clamped here; stringPosition keeps it in 0..1 for the stiffness table. Half way
    // between 1 and 4 gives 2, the geometric mean.
    const auto lowLog = std::log (std::max (lowValue, smallestInterpolated));
    const auto highLog = std::log (std::max (highValue, smallestInterpolated));
    return std::exp (lowLog * (1.0f - t) + highLog * t);
}

float stringPosition (int stringIndex) { return std::clamp ((float)stringIndex / 5.0f, 0.0f, 1.0f); }

namespace
{
float interpolatedOpenStiffness (int stringIndex)
{
    return openStiffnessScale * geometricInterpolation (lowOpenStiffness, highOpenStiffness, stringPosition (stringIndex));
}

// Worked out once at start-up: every refresh of a note reads it.
const std::array<float, stringCount> openStiffnesses = []
{
    // This runs as a dynamic initialiser, so a static initialiser in another source file must not
    // call openStiffness: it could run first and read zeros.
    std::array<float, stringCount> values {};
    for (int i = 0; i < stringCount; ++i)
        values[(size_t)i] = interpolatedOpenStiffness (i);
    return values;
}();
} // namespace

float openStiffness (int stringIndex) { return openStiffnesses[(size_t)std::clamp (stringIndex, 0, stringCount - 1)]; }

double vibratingLength (int stringIndex, double pitch) { return vibratingLength (StringSetup::standard (stringIndex), pitch); }

float inharmonicity (int stringIndex, double pitch) { return inharmonicity (StringSetup::standard (stringIndex), pitch); }

StringSetup StringSetup::standard (int stringIndex) { return { stringIndex, dunmere::openNote (stringIndex), 0 }; }

double vibratingLength (const StringSetup& setup, double pitch)
{
    const auto nut = (double)setup.nutNote;
    if (pitch < nut)
        return scaleLengthMetres;
    // Measured from the nut even with a capo on. An octave above the nut leaves half the scale,
    // 0.314 m.
    return scaleLengthMetres * std::pow (2.0, (pitch - nut) / -semitonesPerOctave);
}

namespace
{
// The tension relative to the standard tuning, as the stiffness sees it: a
// string sounding below its standard open note without a fret is slackened to
// that pitch; a fretted string keeps the tension of its nut note.
float slackening (const StringSetup& setup, double pitch)
{
    const auto tensionPitch = std::min (pitch, (double)setup.nutNote);
    const auto standardPitch = (double)openNote (setup.stringIndex);
    if (tensionPitch == standardPitch)
        return 1.0f; // full tension, the common case
    // Tension goes with the square of the frequency, hence the halving every six semitones. Two
    // semitones slack gives 2^(-2/6) = 0.79; the floor takes over about 20 semitones down and
    // bounds the division in inharmonicity.
    return std::max (slackStiffnessFloor, (float)std::pow (2.0, (tensionPitch - standardPitch) / semitonesPerStiffnessOctave));
}
} // namespace

float inharmonicity (const StringSetup& setup, double pitch) { return inharmonicity (setup, pitch, vibratingLength (setup, pitch)); }

float inharmonicity (const StringSetup& setup, double pitch, double soundingLength)
{
    const auto slackStiffness = openStiffness (setup.stringIndex) / slackening (setup, pitch);
    if (pitch < (double)setup.nutNote)
        return slackStiffness;

    // The coefficient goes with the inverse square of the length: an octave above the nut the
    // ratio is 2 and the stiffness four times the open one. soundingLength must belong to this
    // pitch and must not be zero.
    const auto shortening = scaleLengthMetres / soundingLength;
    return slackStiffness * (float)(shortening * shortening);
}

float slackFactor (const StringSetup& setup, double pitch)
{
    if (std::min (pitch, (double)setup.nutNote) >= (double)openNote (setup.stringIndex))
        return 1.0f;
    // Six semitones slack gives 1 / sqrt (0.5) = 1.41; the cap of 1.6 is reached about eight
    // semitones down.
    return std::clamp (1.0f / std::sqrt (slackening (setup, pitch)), 1.0f, 1.6f);
}

float smootherStep (float x)
{
    // Outside 0..1 the polynomial runs off, so the clamp is what holds both ends. At x = 0.25 it
    // gives 6.625 / 64 = 0.10.
    x = std::clamp (x, 0.0f, 1.0f);
    return ((6.0f * x - 15.0f) * x + 10.0f) * x * x * x;
}
} // namespace dunmere
