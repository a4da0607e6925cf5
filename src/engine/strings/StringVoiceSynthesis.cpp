#include "engine/modes/ModeKernels.h"
#include "engine/modes/ModeLaws.h"
#include "engine/modes/PickupCircuit.h"
#include "engine/strings/StringSynthesis.h"
#include "engine/strings/StringTuning.h"
#include "engine/strings/StringVoice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dunmere
{
namespace
{
constexpr float pi = 3.1415927f;
constexpr float piSquared = 9.869605f;

static_assert (longestModeRun == refreshIntervalSamples, "a run of the mode loop never spans a refresh");

constexpr std::array<float, 8> shelfBreakpoints { 1, 2, 3, 4, 6, 8, 12, 16 };
constexpr std::array<std::array<float, 8>, 2> shelfLevelsDb { std::array<float, 8> { 0, -6.6392937f, -12, -12, -12, -12, -12, -12 },
                                                              std::array<float, 8> { 0, -12, -12, -12, -12, -12, -12, -12 } };

constexpr float outputGain = 0.08f;
constexpr float palmMuteOutputBoost = 1.48f;
constexpr float silenceEnergy = 1e-8f;
// A block of modes whose states sum (|x| + |y|, both polarisations) below this
// is let go: a mode only decays until the next pick rewrites the table, and
// even the fastest mode's velocity from such a state lies below -150 dB.
constexpr float decayedBlockEnergy = 1e-12f;
constexpr float longestNoteSeconds = 45.0f;
constexpr float liveNoiseThreshold = 1e-6f;

// Time constants (s) of the transient noises with fixed decays.
constexpr float releaseNoiseTime = 0.011f;
constexpr float legatoNoiseTime = 0.0065f;
constexpr float fretClickTime = 0.0019f;

constexpr float slideOffChokeDamping = 76.75f; // 1/s after a slide-off

// A fret crossed by a gliding finger clicks, more softly in a legato change.
constexpr float fretClickLevel = 0.002f;
constexpr float fretClickLevelPerVelocity = 0.0028f;
constexpr float legatoFretClickShare = 0.58f;

// The glide's scrape swells from its floor half-way through the glide; a
// slide-off scrapes harder.
constexpr float glideScrapeFloor = 0.3f;
constexpr float glideScrapeSwell = 0.55f;
constexpr float slideOffScrapeFloor = 0.55f;
constexpr float slideOffScrapeSwell = 0.95f;
constexpr double chainProbe3200 = 2.0 * std::numbers::pi * 3200.0;
constexpr double chainProbe2600 = 2.0 * std::numbers::pi * 2600.0;

// A hard pick's displacement (m), from the low E string to the high E string.
constexpr float lowStringPickMetres = 0.00135f;
constexpr float highStringPickMetres = 0.00043f;

float pickAmplitudeScale (int stringIndex) { return geometricInterpolation (lowStringPickMetres, highStringPickMetres, (float)stringIndex / 5.0f); }

float geoAcross (int stringIndex, float lowValue, float highValue) { return geometricInterpolation (lowValue, highValue, stringPosition (stringIndex)); }

// Plucked-string spectrum of a triangle released at beta of the length.
float pluckedAmplitude (int n, float beta, float a0)
{
    const auto fn = (float)n;
    return std::sin (fn * pi * beta) * (2.0f * a0) / (fn * piSquared * fn * beta * (1.0f - beta));
}

// A pinched harmonic's node moves nearer the bridge the harder the pick: the
// thumb touches the string at 1/4 of its length below the first velocity,
// then 1/5, 1/6 and 1/7.
constexpr std::array<float, 3> pinchSpacingVelocities { 0.35f, 0.6f, 0.8f };
constexpr int widestPinchSpacing = 4;

int pinchHarmonicSpacing (float v)
{
    if (v < pinchSpacingVelocities[0])
        return widestPinchSpacing;
    if (v < pinchSpacingVelocities[1])
        return widestPinchSpacing + 1;
    if (v < pinchSpacingVelocities[2])
        return widestPinchSpacing + 2;
    return widestPinchSpacing + 3;
}

// How sharply a touching finger picks out the modes with a node where it
// touches: exp (-sharpness sin^2).
constexpr float harmonicNodeSharpness = 22.0f;
constexpr float naturalHarmonicTouch = 0.5f; // of the sounding length

// Suppression of modes that do not have a node where the finger touches.
float harmonicNode (int n, int noteArticulation, float v)
{
    if (noteArticulation == Articulation::naturalHarmonics)
    {
        const auto s = std::sin ((float)n * pi * naturalHarmonicTouch);
        return std::exp (-harmonicNodeSharpness * s * s);
    }
    if (noteArticulation == Articulation::pinchHarmonics)
    {
        const auto s = std::sin ((float)n * pi / (float)pinchHarmonicSpacing (v));
        return std::exp (-harmonicNodeSharpness * s * s);
    }
    return 1.0f;
}

// The palm's shelf, this share of the table's, within these limits (dB); and
// its low-pass, from the low E to the high E string, opening with the velocity.
constexpr float palmShelfShare = 0.38f;
constexpr float deepestPalmShelfDb = -6.0f;
constexpr float highestPalmShelfDb = 2.0f;
constexpr float lowStringPalmCutoffHz = 4200.0f;
constexpr float highStringPalmCutoffHz = 6500.0f;
constexpr float lowestPalmCutoffHz = 800.0f;
constexpr float palmCutoffAtRest = 0.88f;
constexpr float palmCutoffPerVelocity = 0.3f;

// The palm's low-pass and shelf on the excitation spectrum.
float palmMuteTilt (int stringIndex, int n, float fn, float v)
{
    const auto p = (float)stringIndex / 5.0f;
    const auto pc = std::clamp (p, 0.0f, 1.0f);
    const auto shelf0 = palmMuteShelfDb (0, (float)n);
    const auto shelf1 = palmMuteShelfDb (1, (float)n);
    const auto db = std::clamp (((shelf1 - shelf0) * pc + shelf0) * palmShelfShare, deepestPalmShelfDb, highestPalmShelfDb);
    const auto fc = std::max (lowestPalmCutoffHz,
                              geometricInterpolation (lowStringPalmCutoffHz, highStringPalmCutoffHz, p) * (v * palmCutoffPerVelocity + palmCutoffAtRest));
    const auto ratio = fn / fc;
    return (1.0f / std::sqrt (ratio * ratio + 1.0f)) * std::pow (10.0f, db / 20.0f);
}

struct DecayTables
{
    float b1;   // 1/s, every mode
    float b2;   // times (n pi / L)^2
    float edge; // palm edge weight
};

DecayTables decayTables (int stringIndex, bool palm)
{
    if (palm)
        return { geoAcross (stringIndex, 0.6547931f, 3.0980523f),
                 geoAcross (stringIndex, 0.0010753012f, 0.00094581046f),
                 geoAcross (stringIndex, 0.68382484f, 4.6738873f) };
    return { geoAcross (stringIndex, 0.34707192f, 0.994803f), geoAcross (stringIndex, 0.00043012048f, 0.00037832418f), 0.0f };
}

// Everything a refresh takes from the string's place across the neck, worked
// out once for the six strings rather than at every refresh.
struct StringDamping
{
    DecayTables plain;
    DecayTables palm;
    float palmDecay;          // 1/s the palm adds to every mode
    float palmContactWeight;  // before the palm edge
    float palmHarmonicWeight; // times n^1.08
};

std::array<StringDamping, stringCount> makeStringDamping()
{
    std::array<StringDamping, stringCount> table {};
    for (int i = 0; i < stringCount; ++i)
        table[(size_t)i] = {
            decayTables (i, false), decayTables (i, true), geoAcross (i, 3.0f, 6.8f), geoAcross (i, 7.5f, 13.0f), geoAcross (i, 0.03f, 0.055f)
        };
    return table;
}

const std::array<StringDamping, stringCount> stringDamping = makeStringDamping();

// Where the palm touches the string, from the bridge.
constexpr double palmNearContactMetres = 0.016;
constexpr double palmFarContactMetres = 0.028;
// Kept off the string's ends, as fractions of the sounding length.
constexpr double closestContactFraction = 0.001;
constexpr double farthestContactFraction = 0.95;

// The palm's contact points as fractions of the sounding length.
struct PalmContacts
{
    float near;
    float far;
};

PalmContacts palmContacts (double lengthMetres)
{
    return { (float)std::clamp (palmNearContactMetres / lengthMetres, closestContactFraction, farthestContactFraction),
             (float)std::clamp (palmFarContactMetres / lengthMetres, closestContactFraction, farthestContactFraction) };
}

// Friction of the sliding finger, strongest in the middle of the glide: it
// rises from its floor to floor + peak half-way and back, and a legato change
// presses more lightly than a slide-off. Each mode takes its share of it as
// GuitarConstants.h gives it.
constexpr float glideFrictionEnvelopeFloor = 3.5f;
constexpr float glideFrictionEnvelopePeak = 7.0f;
constexpr float legatoGlideFrictionShare = 0.55f;

float glideFrictionEnvelope (float progress, bool slidingOff)
{
    const auto e = std::clamp (progress, 0.0f, 1.0f);
    const auto bump = (1.0f - e) * (e * 4.0f); // 0 at both ends, 1 half-way
    return (bump * glideFrictionEnvelopePeak + glideFrictionEnvelopeFloor) * (slidingOff ? 1.0f : legatoGlideFrictionShare);
}

float decayNoiseFactor (float dt, float timeConstant) { return std::exp (-dt / timeConstant); }

bool isLive (float amplitude) { return amplitude > liveNoiseThreshold; }

// Equal as stored: a refresh turns bit-identical inputs into bit-identical coefficients.
bool sameBits (float a, float b) { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

bool sameBits (const PickupControls& a, const PickupControls& b)
{
    return sameBits (a.bridgeVolume, b.bridgeVolume) && sameBits (a.bridgeTone, b.bridgeTone) && sameBits (a.neckVolume, b.neckVolume) &&
           sameBits (a.neckTone, b.neckTone);
}

} // namespace

float palmMuteShelfDb (int row, float harmonic)
{
    const auto& levels = shelfLevelsDb[(size_t)std::clamp (row, 0, 1)];
    if (harmonic <= shelfBreakpoints.front())
        return levels.front();
    if (harmonic >= shelfBreakpoints.back())
        return levels.back();

    size_t i = 0;
    while (!(shelfBreakpoints[i] <= harmonic && harmonic <= shelfBreakpoints[i + 1]))
        ++i;

    const auto lowLog = std::log (shelfBreakpoints[i]);
    const auto span = std::max (1e-6f, std::log (shelfBreakpoints[i + 1]) - lowLog);
    return levels[i] + (std::log (harmonic) - lowLog) / span * (levels[i + 1] - levels[i]);
}

float StringNoise::nextRandom()
{
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return (float)(randomState & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

namespace
{
// xorshift32 is linear over the bits of its state: one step is a 32 x 32 bit
// matrix, stored as its columns (the images of the single bits), and
// 2^k steps are its 2^k-th power.
using BitMatrix = std::array<uint32_t, 32>;

constexpr uint32_t xorshiftStep (uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

constexpr uint32_t applied (const BitMatrix& m, uint32_t x)
{
    uint32_t y = 0;
    for (int bit = 0; bit < 32; ++bit)
        y ^= (x >> bit & 1u) != 0 ? m[(size_t)bit] : 0u;
    return y;
}

constexpr std::array<BitMatrix, 32> makeXorshiftPowers()
{
    std::array<BitMatrix, 32> powers {};
    for (int bit = 0; bit < 32; ++bit)
        powers[0][(size_t)bit] = xorshiftStep (1u << bit);
    for (size_t k = 1; k < powers.size(); ++k)
        for (size_t bit = 0; bit < 32; ++bit)
            powers[k][bit] = applied (powers[k - 1], powers[k - 1][bit]);
    return powers;
}

constexpr std::array<BitMatrix, 32> xorshiftPowers = makeXorshiftPowers();
// Every non-zero state comes back after this many steps.
constexpr uint64_t xorshiftPeriod = 0xFFFFFFFFu;
} // namespace

void StringNoise::skipRandom (uint64_t draws)
{
    auto steps = draws % xorshiftPeriod;
    for (size_t k = 0; steps != 0; ++k, steps >>= 1)
        if ((steps & 1u) != 0)
            randomState = applied (xorshiftPowers[k], randomState);
}

float StringNoise::nextBandPassed()
{
    const auto u = nextRandom();
    low += (u - low) * lowCoeff;
    high += (u - high) * highCoeff;
    return high - low;
}

// The pick: its force grows faster than its velocity, and it strikes the
// string this far from the bridge (palm-muted picks nearer; soft picks
// further out; each stroke direction a little to its side), kept to this
// range of the sounding length.
constexpr float pickForceExponent = 1.35f;
constexpr float pickMetres = 0.084f;
constexpr float palmPickMetres = 0.07f;
constexpr float pickScatterMetres = 0.0045f; // times a random draw in [-1, 1)
constexpr float pickMiddleVelocity = 0.52f;
constexpr float pickMetresPerVelocity = 0.006f;
constexpr float pickMetresPerStroke = 0.0022f;
constexpr float nearestPickFraction = 0.035f;
constexpr float farthestPickFraction = 0.42f;

// How many harmonics a pick brings out: more the harder it strikes, a few
// more on a down-stroke.
constexpr float brightnessExponent = 1.18f;
constexpr float brightnessPerVelocity = 58.0f; // harmonics
constexpr float softestBrightness = 7.0f;      // harmonics
constexpr float brightnessPerStroke = 0.045f;  // relative

// Each mode's amplitude scatters by this fraction, and the pick leaves it
// moving as well as displaced: this share of its displacement, growing with
// the velocity.
constexpr float modeAmplitudeScatter = 0.018f;
constexpr float pickVelocityShare = -0.025f;
constexpr float pickVelocityShareOffset = 0.5f;

// The second polarisation takes a share of each mode (less under the palm),
// at a phase angle (radians) that depends on the stroke.
constexpr float polarisation2ShareBase = 0.17f;
constexpr float polarisation2SharePerVelocity = 0.06f;
constexpr float polarisation2ShareScatter = 0.025f;
constexpr float smallestPolarisation2Share = 0.12f;
constexpr float largestPolarisation2Share = 0.3f;
constexpr float palmPolarisation2Share = 0.68f;
constexpr float polarisation2Angle = 0.35f;
constexpr float polarisation2AngleScatter = 0.2f;
constexpr float polarisation2AnglePerStroke = 0.07f;

// The string as the pick finds it: where the finger is, and which modes it can excite.
struct StringVoice::PickGeometry
{
    double pitch;
    double lengthMetres;
    float stiffness;
    float f0;
    float highestFrequency; // Hz: no mode is excited at or above it
};

StringVoice::PickGeometry StringVoice::pickGeometry() const
{
    const auto q = glide.running ? glide.from : note.pitch;
    const auto length = vibratingLength (setup, q);
    return { q, length, inharmonicity (setup, q, length), (float)pitchToFrequency ((double)(float)q), (float)sampleRate * modeFrequencyLimit };
}

// How many modes excite gives the string: the partials rise with n, so the
// first at or above the limit is found by halving.
int StringVoice::excitedModeCount (const PickGeometry& g) const
{
    int below = 0; // partial n = below is under the limit (0: none yet known)
    int atOrAbove = maxModes + 1;
    while (atOrAbove - below > 1)
    {
        const auto n = (below + atOrAbove) / 2;
        if (partialFrequency ((float)n, g.f0, g.stiffness) >= g.highestFrequency)
            atOrAbove = n;
        else
            below = n;
    }
    return below;
}

void StringVoice::excite (float v, int a)
{
    const auto i = stringIndex;
    const auto palm = a == Articulation::palmMute;
    const auto g = pickGeometry();
    const auto q = g.pitch;
    const auto length = g.lengthMetres;
    const auto a0 = std::pow (v, pickForceExponent) * (slackFactor (setup, q) * pickAmplitudeScale (i));

    const auto r1 = noise.nextRandom();
    const auto pickDistance = (palm ? palmPickMetres : pickMetres) + r1 * pickScatterMetres + (pickMiddleVelocity - v) * pickMetresPerVelocity +
                              note.pickDirection * pickMetresPerStroke;
    const auto beta = std::clamp (pickDistance / (float)length, nearestPickFraction, farthestPickFraction);
    const auto brightnessLimit =
        (std::pow (v, brightnessExponent) * brightnessPerVelocity + softestBrightness) * (note.pickDirection * brightnessPerStroke + 1.0f);

    modeCount = 0;
    refresh.key.written = false;
    for (int n = 1; n <= maxModes; ++n)
    {
        const auto fn = partialFrequency ((float)n, g.f0, g.stiffness);
        if (fn >= g.highestFrequency)
            break;

        const auto ratio = (float)n / brightnessLimit;
        const auto bright = std::exp (-(ratio * ratio));
        const auto node = harmonicNode (n, a, v);
        const auto jitter = noise.nextRandom() * modeAmplitudeScatter + 1.0f;
        const auto tilt = palm ? palmMuteTilt (i, n, fn, v) : 1.0f;
        const auto amp = bright * pluckedAmplitude (n, beta, a0) * node * jitter * tilt;

        StringMode mode;
        mode.harmonic = n;
        mode.state1Re = amp;
        mode.state1Im = amp * pickVelocityShare * (v + pickVelocityShareOffset) * note.pickDirection;

        const auto r3 = noise.nextRandom();
        auto w2 = std::clamp (r3 * polarisation2ShareScatter + (v * polarisation2SharePerVelocity + polarisation2ShareBase),
                              smallestPolarisation2Share,
                              largestPolarisation2Share);
        if (palm)
            w2 *= palmPolarisation2Share;
        const auto amp2 = w2 * amp;

        const auto r4 = noise.nextRandom();
        const auto theta = r4 * polarisation2AngleScatter + polarisation2Angle + note.pickDirection * polarisation2AnglePerStroke;
        mode.state2Re = std::cos (theta) * amp2;
        mode.state2Im = std::sin (theta) * amp2;

        modes.set (modeCount, mode);
        ++modeCount;
    }

    clearBlockPadding();
}

// The mode loops run up to the end of the last block of modes; the slots past
// the live ones must not sound what an earlier, longer note left there.
void StringVoice::clearBlockPadding()
{
    const auto paddedEnd = std::min (maxModes, (modeCount + modeBlockSize - 1) / modeBlockSize * modeBlockSize);
    for (auto k = (size_t)modeCount; k < (size_t)paddedEnd; ++k)
        for (auto* p : { &modes.polarisation1, &modes.polarisation2 })
        {
            p->stateRe[k] = 0.0f;
            p->stateIm[k] = 0.0f;
        }
}

float StringVoice::swingLevel() const
{
    constexpr float freshPickSwing = 2.5f; // summed amplitudes of a fresh note, in units of its pick amplitude
    auto sum = 0.0f;
    for (size_t k = 0; k < (size_t)modeCount; ++k)
        sum += std::abs (modes.polarisation1.stateRe[k]) + std::abs (modes.polarisation1.stateIm[k]);
    return sum / (freshPickSwing * pickAmplitudeScale (stringIndex));
}

ModeRefreshInputs StringVoice::refreshInputs (int pickup, const PickupControls& controls) const { return refreshInputsAt (currentPitch(), pickup, controls); }

ModeRefreshInputs StringVoice::refreshInputsAt (float p, int pickup, const PickupControls& controls) const
{
    const auto i = stringIndex;
    const auto palm = note.articulation == Articulation::palmMute;
    const auto length = vibratingLength (setup, p);
    const auto& damping = stringDamping[(size_t)std::clamp (i, 0, stringCount - 1)];
    const auto& tables = palm ? damping.palm : damping.plain;
    const auto contacts = palmContacts (length);

    ModeRefreshInputs in;
    in.stringIndex = i;
    in.modeCount = modeCount;
    in.sampleRate = sampleRate;
    in.lengthMetres = length;
    in.f0 = (float)pitchToFrequency ((double)p);
    in.stiffness = inharmonicity (setup, p, length);
    in.baseDecay = tables.b1 + extraDamping;
    in.stiffnessDecay = tables.b2;
    in.deadNote = note.articulation == Articulation::deadNote;
    in.palmMute = palm;
    in.palmDecay = damping.palmDecay;
    in.palmContactWeight = damping.palmContactWeight + tables.edge;
    in.palmHarmonicWeight = damping.palmHarmonicWeight;
    in.palmContactNear = contacts.near;
    in.palmContactFar = contacts.far;
    in.glideFriction = glide.running && glide.length > 0;
    in.glideFrictionWeight = in.glideFriction ? glideFrictionEnvelope ((float)glide.position / (float)glide.length, glide.slidingOff) : 0.0f;
    in.polarisation2DecayRatio = (float)i / 5.0f * polarisation2DecayRatioSpan + polarisation2DecayRatioLowString;
    in.pickup = pickup;
    in.controls = controls;
    return in;
}

bool RefreshKey::operator== (const RefreshKey& o) const
{
    return sameBits (pitch, o.pitch) && sameBits (extraDamping, o.extraDamping) && sameBits (glideFrictionWeight, o.glideFrictionWeight) &&
           nutNote == o.nutNote && capoFret == o.capoFret && palmMute == o.palmMute && deadNote == o.deadNote && glideFriction == o.glideFriction &&
           written == o.written && instructionSet == o.instructionSet;
}

// Everything refreshInputsAt reads that can change while a note sounds: the
// string, the sample rate and the number of modes change only with a reset or
// a new pick, which clear the key's written flag.
RefreshKey StringVoice::refreshKey (float pitch) const
{
    RefreshKey key;
    key.pitch = pitch;
    key.extraDamping = extraDamping;
    key.glideFriction = glide.running && glide.length > 0;
    key.glideFrictionWeight = key.glideFriction ? glideFrictionEnvelope ((float)glide.position / (float)glide.length, glide.slidingOff) : 0.0f;
    key.nutNote = setup.nutNote;
    key.capoFret = setup.capoFret;
    key.palmMute = note.articulation == Articulation::palmMute;
    key.deadNote = note.articulation == Articulation::deadNote;
    key.written = true;
    key.instructionSet = (int32_t)activeInstructionSet();
    return key;
}

void StringVoice::updateCoefficients (int pickup, const PickupControls& controls)
{
    if (!note.active)
        return;

    refresh.countdown = refreshIntervalSamples;
    releaseDecayedModes();
    const auto pitch = currentPitch();
    const auto key = refreshKey (pitch);
    // The chain gains depend on the pickup and its knobs alone.
    const auto sameCircuit = refresh.key.written && pickup == refresh.pickup && sameBits (controls, refresh.controls);
    if (sameCircuit && key == refresh.key)
        return;

    if (modeCount > 0)
        refreshModes (refreshInputsAt (pitch, pickup, controls), modes);

    if (!sameCircuit)
    {
        noise.chainGain3200 = chainGain (pickup, controls, chainProbe3200);
        noise.chainGain2600 = chainGain (pickup, controls, chainProbe2600);
    }
    refresh.pickup = pickup;
    refresh.controls = controls;
    refresh.key = key;
}

// High modes die away long before the note does; each refresh stops running
// the highest block of modes once it has decayed out of hearing for good.
void StringVoice::releaseDecayedModes()
{
    while (modeCount > 0)
    {
        const auto blockStart = (modeCount - 1) / modeBlockSize * modeBlockSize;
        const auto& p1 = modes.polarisation1;
        const auto& p2 = modes.polarisation2;
        auto energy = 0.0f;
        for (auto k = (size_t)blockStart; k < (size_t)modeCount; ++k)
            energy += (std::abs (p1.stateRe[k]) + std::abs (p1.stateIm[k])) + (std::abs (p2.stateRe[k]) + std::abs (p2.stateIm[k]));
        if (energy >= decayedBlockEnergy)
            return;
        modeCount = blockStart;
    }
}

void StringVoice::refreshIfDue (int pickup, const PickupControls& controls)
{
    const auto& c = refresh.controls;
    const auto changed = pickup != refresh.pickup || !(controls.bridgeVolume == c.bridgeVolume) || !(controls.bridgeTone == c.bridgeTone) ||
                         !(controls.neckVolume == c.neckVolume) || !(controls.neckTone == c.neckTone);
    if (changed || --refresh.countdown <= 0)
        updateCoefficients (pickup, controls);
}

void StringVoice::advanceFretCrossing()
{
    const auto m = std::clamp ((float)glide.position / (float)glide.length, 0.0f, 1.0f);
    const auto g = (double)smootherStep (m) * (glide.to - glide.from) + glide.from - setup.nutNote;
    const auto f = (int)std::floor (g);
    if (f == glide.fretUnderFinger)
        return;

    noise.fretClick =
        std::max ((note.velocity * fretClickLevelPerVelocity + fretClickLevel) * (glide.slidingOff ? 1.0f : legatoFretClickShare), noise.fretClick);
    noise.fretClickSign = f > glide.fretUnderFinger ? 1.0f : -1.0f;
    glide.fretUnderFinger = f;
}

void StringVoice::endGlide()
{
    glide.running = false;
    glide.position = glide.length;
    glide.scrapeLevel = 0.0f;

    if (glide.slidingOff)
    {
        extraDamping = std::max (slideOffChokeDamping, extraDamping);
        glide.slidingOff = false;
        note.keyHeld = false;
        noise.release = std::max (std::sqrt (note.velocity) * 0.0038f, noise.release);
    }
    else if (note.articulation == Articulation::legatoSlide)
    {
        noise.legato = std::max (std::sqrt (note.velocity) * 0.0028f, noise.legato);
    }

    refresh.countdown = 0;
}

// Per-sample decay factors of the transient noises: the same for every sample
// of a span, as nothing changes the sample rate or a note's time constants there.
struct StringVoice::NoiseDecays
{
    float attack;
    float release;
    float thump;
    float legato;
    float fretClick;
};

StringVoice::NoiseDecays StringVoice::noiseDecays() const
{
    const auto dt = 1.0f / (float)sampleRate;
    return { decayNoiseFactor (dt, noise.attackTime),
             decayNoiseFactor (dt, releaseNoiseTime),
             decayNoiseFactor (dt, noise.thumpTime),
             decayNoiseFactor (dt, legatoNoiseTime),
             decayNoiseFactor (dt, fretClickTime) };
}

bool StringVoice::noiseSounds() const
{
    return isLive (noise.attack) || isLive (noise.release) || isLive (noise.thump) || isLive (noise.legato) || isLive (noise.fretClick) || glide.running;
}

// The five decaying noises in the order their samples are summed, each with
// its decay and the factors after its amplitude (sign, chain gain; 1 where it
// has none), multiplied in that order.
template <typename Visit>
void StringVoice::forEachDecayingNoise (const NoiseDecays& decays, Visit&& visit)
{
    visit (noise.attack, decays.attack, 1.0f, 1.0f);
    visit (noise.release, decays.release, 1.0f, 1.0f);
    visit (noise.thump, decays.thump, noise.chainGain3200, 1.0f);
    visit (noise.legato, decays.legato, noise.chainGain2600, 1.0f);
    visit (noise.fretClick, decays.fretClick, noise.fretClickSign, noise.chainGain2600);
}

float StringVoice::renderNoise (const NoiseDecays& decays)
{
    if (!noiseSounds())
        return 0.0f;

    const auto nz = noise.nextBandPassed();
    float out = 0.0f;

    forEachDecayingNoise (decays,
                          [&] (float& amplitude, float decay, float firstFactor, float secondFactor)
                          {
                              if (isLive (amplitude))
                              {
                                  out += nz * amplitude * firstFactor * secondFactor;
                                  amplitude *= decay;
                              }
                          });
    if (glide.running)
    {
        const auto gp = glide.length <= 0 ? 1.0f : std::clamp ((float)glide.position / (float)glide.length, 0.0f, 1.0f);
        const auto bump = (1.0f - gp) * (gp * 4.0f);
        const auto env = glide.slidingOff ? bump * slideOffScrapeSwell + slideOffScrapeFloor : bump * glideScrapeSwell + glideScrapeFloor;
        out += nz * glide.scrapeLevel * env * noise.chainGain2600;
        ++glide.position;
        if (glide.position >= glide.length)
            endGlide();
    }
    return out;
}

// Random draws of one excitation: the pick position, then three per mode.
constexpr uint64_t randomDrawsPerPick = 1;
constexpr uint64_t randomDrawsPerMode = 3;

void StringVoice::startDeferred (int midiNote, float newVelocity, int newArticulation, float pickSign)
{
    if (!setup.isPlayable (midiNote))
        return;
    // Nothing has changed the waiting pick's string since it was placed.
    if (excitationPending)
        replacedPickDraws += randomDrawsPerPick + randomDrawsPerMode * (uint64_t)replacedPickModeCount();
    placeNote (midiNote, newVelocity, newArticulation, pickSign);
    // The count the excitation's refresh starts; a release before it forces
    // the next refresh at once, as it would after the refresh.
    refresh.countdown = refreshIntervalSamples;
    excitationPending = true;
}

// A flood replaces picks at whole notes, mostly the same few: each note's
// count is worked out once for the string's tuning and sample rate.
int StringVoice::replacedPickModeCount()
{
    const auto pitch = glide.running ? glide.from : note.pitch; // as pickGeometry finds it
    const auto slot = (size_t)pitch;
    if (pitch < 0.0 || pitch >= (double)pickModeCounts.size() || (double)slot != pitch)
        return excitedModeCount (pickGeometry());
    if (pickModeCounts[slot] < 0)
        pickModeCounts[slot] = (int16_t)excitedModeCount (pickGeometry());
    return pickModeCounts[slot];
}

void StringVoice::forgetPickModeCounts() { pickModeCounts.fill (-1); }

void StringVoice::settle()
{
    if (!excitationPending)
        return;
    excitationPending = false;
    noise.skipRandom (replacedPickDraws);
    replacedPickDraws = 0;
    setAttackNoises (note.number);
    const auto countdown = refresh.countdown;
    excite (note.velocity, note.articulation);
    updateCoefficients (refresh.pickup, refresh.controls);
    refresh.countdown = countdown;
}

void StringVoice::renderRun (int pickup, const PickupControls& controls, float* out, int length)
{
    settle();
    for (int done = 0; done < length && note.active;)
    {
        refreshIfDue (pickup, controls);
        // Up to the next refresh, and never past the end of a glide, which forces one.
        auto span = std::min ({ length - done, refresh.countdown, longestModeRun });
        if (glide.running)
            span = std::min (span, std::max (1, glide.length - glide.position));
        renderSpan (out + done, std::max (1, span));
        done += std::max (1, span);
    }
}

void StringVoice::renderSpan (float* out, int length)
{
    float modesOut[longestModeRun];
    const auto silentAt = advanceModeRun (modes, modeCount, length, silenceEnergy, modesOut);

    // The samples after the first one of the span pass their refresh test without refreshing.
    refresh.countdown -= length - 1;

    const auto gain = note.articulation == Articulation::palmMute ? palmMuteOutputBoost : 1.0f;
    const auto dt = 1.0f / (float)sampleRate;
    if (glide.running)
    {
        // A running glide starts noises within the span (its fret clicks and its end).
        const auto decays = noiseDecays();
        for (int t = 0; t < length; ++t)
        {
            auto sample = modesOut[t];
            if (glide.running && glide.length > 0)
                advanceFretCrossing();

            sample += renderNoise (decays);
            note.time += dt;

            out[t] += sample * outputGain * gain;
            if (t == silentAt || note.time > longestNoteSeconds)
            {
                reset();
                return;
            }
        }
        return;
    }

    // The samples the voice sounds, up to and including the one it ends on.
    auto time = note.time;
    auto sounding = length;
    auto ends = false;
    for (int t = 0; t < length && !ends; ++t)
    {
        time += dt;
        ends = t == silentAt || time > longestNoteSeconds;
        sounding = ends ? t + 1 : length;
    }

    if (noiseSounds())
    {
        float noisesOut[longestModeRun];
        addDecayingNoises (noisesOut, sounding);
        for (int t = 0; t < sounding; ++t)
            out[t] += (modesOut[t] + noisesOut[t]) * outputGain * gain;
    }
    else
    {
        for (int t = 0; t < sounding; ++t)
            out[t] += modesOut[t] * outputGain * gain;
    }

    note.time = time;
    if (ends)
        reset();
}

// Without a glide no noise starts within a span, and each sounds from the
// span's start until it has decayed below the threshold: one noise after
// another, summed per sample in the order the per-sample path sums them.
void StringVoice::addDecayingNoises (float* noisesOut, int length)
{
    // Drawn as far as some noise sounds, so the random sequence advances only there.
    float bandPassed[longestModeRun];
    int drawn = 0;
    for (int t = 0; t < length; ++t)
        noisesOut[t] = 0.0f;
    forEachDecayingNoise (noiseDecays(),
                          [&] (float& amplitude, float decay, float firstFactor, float secondFactor)
                          {
                              for (int t = 0; t < length && isLive (amplitude); ++t)
                              {
                                  if (t == drawn)
                                      bandPassed[drawn++] = noise.nextBandPassed();
                                  noisesOut[t] += bandPassed[t] * amplitude * firstFactor * secondFactor;
                                  amplitude *= decay;
                              }
                          });
}
} // namespace dunmere
