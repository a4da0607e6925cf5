#pragma once

#include "engine/Vocabulary.h"
#include "engine/modes/PickupControls.h"
#include "engine/strings/StringTuning.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dunmere
{
inline constexpr int maxModes = 192;

struct ModeRefreshInputs;

// What a coefficient refresh reads besides the pickup and its knobs, in the
// form it reads it. A refresh from bit-identical inputs writes bit-identical
// coefficients, so a voice skips it: a sustained note costs no refresh once its
// pluck rise has fallen below the resolution of its pitch.
struct RefreshKey
{
    float pitch = 0.0f; // the sounding pitch: note, glide, vibrato, pluck rise and bend
    float extraDamping = 0.0f;
    float glideFrictionWeight = 0.0f;
    int32_t nutNote = 0; // with the capo and the pitch: the sounding length and stiffness
    int32_t capoFret = 0;
    bool palmMute = false;
    bool deadNote = false;
    bool glideFriction = false;
    // False until a refresh has written the mode table, and again once
    // anything else has (a new pick, a reset).
    bool written = false;
    int32_t instructionSet = 0; // the mode loops that wrote the table

    bool operator== (const RefreshKey& other) const;
};

// One vibration mode: two damped complex oscillators, one per polarisation of
// the transverse motion. The state's real part at note start is the mode's
// displacement; the coupling is the complex gain from its velocity to the output.
struct StringMode
{
    float state1Re = 0.0f;
    float state1Im = 0.0f;
    float rotation1Cos = 1.0f; // of omega1 / sampleRate
    float rotation1Sin = 0.0f;
    float radius1 = 1.0f; // exp (-decay1 / sampleRate)
    float decay1 = 0.0f;  // 1/s
    float omega1 = 0.0f;  // rad/s
    float coupling1Re = 0.0f;
    float coupling1Im = 0.0f;
    float state2Re = 0.0f;
    float state2Im = 0.0f;
    float rotation2Cos = 1.0f;
    float rotation2Sin = 0.0f;
    float radius2 = 1.0f;
    float decay2 = 0.0f;
    float omega2 = 0.0f;
    float coupling2Re = 0.0f;
    float coupling2Im = 0.0f;
    int32_t harmonic = 1; // mode number n, 1-based
};

// One polarisation of every mode, one array per quantity, so that the mode
// loops run over contiguous floats. Plain arrays: the loops built for several
// instruction sets use no shared inline code.
struct PolarisationTable
{
    alignas (64) float stateRe[maxModes];
    alignas (64) float stateIm[maxModes];
    alignas (64) float rotationCos[maxModes];
    alignas (64) float rotationSin[maxModes];
    alignas (64) float radius[maxModes];
    alignas (64) float decay[maxModes];
    alignas (64) float omega[maxModes];
    alignas (64) float couplingRe[maxModes];
    alignas (64) float couplingIm[maxModes];
    // Derived from the above for the per-sample loop: the rotation scaled by
    // the radius, and the read-out of the velocity through the coupling as
    // weights on the new state (out += readRe * x + readIm * y).
    alignas (64) float stepRe[maxModes];
    alignas (64) float stepIm[maxModes];
    alignas (64) float readRe[maxModes];
    alignas (64) float readIm[maxModes];
};

// Recomputes a mode's step and read-out from its rotation, radius, decay,
// omega and coupling.
void deriveStepAndReadOut (PolarisationTable& table, size_t slot);

// The mode records of a voice, stored by quantity rather than by mode.
struct ModeTable
{
    PolarisationTable polarisation1;
    PolarisationTable polarisation2;
    int32_t harmonic[maxModes];

    StringMode get (int slot) const;
    void set (int slot, const StringMode& mode);
    void clear(); // every mode to its initial value
};

// What the string plays: the note, how it was picked and how long it has sounded.
struct StringNote
{
    double pitch = 60.0; // semitones: the note, or where a slide-off ends
    int32_t number = -1; // MIDI note
    int32_t fret = 0;    // from the capo (or nut); negative when slackened
    int32_t articulation = Articulation::sustain;
    float velocity = 0.8f;
    float pickDirection = 1.0f; // +1 down-stroke, -1 up-stroke
    float time = 0.0f;          // seconds since the note started
    bool active = false;        // the string sounds
    bool keyHeld = false;
};

// The finger gliding along the string: a slide up, a legato change or a slide-off.
struct StringGlide
{
    double from = 60.0; // semitones
    double to = 60.0;
    int32_t length = 0; // samples
    int32_t position = 0;
    int32_t fretUnderFinger = 0; // from the nut; crossing into another sounds a fret click
    float scrapeLevel = 0.0f;    // of the finger rubbing along the string
    bool running = false;
    bool slidingOff = false; // the glide ends the note

    // Where the finger is along the glide, in semitones; only while it runs (length above 0).
    double pitch() const;
};

// The transient noises, each a level falling at its own rate, all shaping one
// band-passed random sequence.
struct StringNoise
{
    float attack = 0.0f;
    float attackTime = 0.0075f; // s
    float release = 0.0f;
    float thump = 0.0f;
    float thumpTime = 0.0042f; // s
    float legato = 0.0f;
    float fretClick = 0.0f;
    float fretClickSign = 1.0f;
    // The pickup chain's gain at 3200 Hz (the thump) and at 2600 Hz (the slide noises).
    float chainGain3200 = 1.0f;
    float chainGain2600 = 1.0f;
    // The band-pass: the lower of two one-pole low-passes taken from the higher.
    float low = 0.0f;
    float high = 0.0f;
    float lowCoeff = 0.0f;
    float highCoeff = 0.0f;
    uint32_t randomState = 0x12345678u; // the pick's random draws come from the same sequence

    // xorshift32, mapped to [-1, 1).
    float nextRandom();
    // Moves the sequence on as that many calls of nextRandom would, in a few
    // dozen steps whatever the count.
    void skipRandom (uint64_t draws);
    // The random sequence band-passed between the two low-passes.
    float nextBandPassed();
};

// When the next coefficient refresh is due, and what the last one read.
struct StringRefresh
{
    int32_t countdown = 0; // samples
    int32_t pickup = 0;
    PickupControls controls;
    RefreshKey key; // with the pickup and its controls, the last refresh's inputs
};

// One string of the guitar: a bank of modes excited by the pick and read out
// through the pickups, with the string's pitch path, transient noises and
// release behaviour. Holds everything by value.
class StringVoice
{
public:
    explicit StringVoice (int stringIndexToUse);

    void prepare (double newSampleRate);
    void reset();

    // A picked note; notes the string cannot reach are ignored.
    void start (int midiNote, float newVelocity, int newArticulation, float pickSign);
    // The same note, its modes excited only when the string next renders or
    // changes: a pick that replaces it before then leaves it unheard and
    // costs no excitation, yet the string ends up as start would leave it
    // (the random sequence moves on by the replaced picks' draws). A release
    // leaves the excitation waiting; any other change of the string makes it.
    // swingLevel and refreshInputs read the modes of the last excitation.
    void startDeferred (int midiNote, float newVelocity, int newArticulation, float pickSign);
    // Glides a sounding string to a new note without a new pick attack.
    bool legatoTo (int midiNote, float newVelocity);
    // Slides the sounding note down and chokes it at the end of the slide.
    bool slideOff (float keyVelocity);
    void noteOff (int midiNote, bool autoSustain);
    // Hand damping of a released, still ringing string.
    void dampIfReleased();
    // The hand laid on the string whatever holds it: it stops.
    void handDamp();
    void setBend (float semitones);
    // Tunes the string and sets its capo; a sounding note keeps its pitch.
    void setSetup (int nutNote, int capoFret);
    // A fingertip rocking on the string at the vibrato's rate, on top of any
    // articulation; 0 leaves the pitch alone.
    void setFingerVibrato (float depthSemitones);

    // Where the finger is along the neck, in semitones from the nut: the
    // note, or the glide's position while it runs (no bend or vibrato).
    double fingerPositionFromNut() const;
    // How strongly the string swings now: its summed mode amplitudes against
    // those of a fresh, hard-picked note (about 1 then, falling as it decays).
    float swingLevel() const;

    // Sounding pitch in MIDI semitones: glide, vibrato, pluck rise and bend.
    float currentPitch() const;

    // Adds the voice's next length samples to out, the same whatever the
    // lengths a stretch of samples is rendered in.
    void renderRun (int pickup, const PickupControls& controls, float* out, int length);
    void updateCoefficients (int pickup, const PickupControls& controls);
    // What a refresh with this pickup and these knobs needs, for the mode loops.
    ModeRefreshInputs refreshInputs (int pickup, const PickupControls& controls) const;
    void excite (float noteVelocity, int noteArticulation);

    // In this order the note fills the bytes before the 64-byte-aligned mode
    // table, and what follows the table fits in three cache lines.
    int32_t stringIndex;
    StringSetup setup;
    double sampleRate = 44100.0;
    StringNote note;
    ModeTable modes;
    int32_t modeCount = 0;
    float bendSemitones = 0.0f;
    float fingerVibratoDepth = 0.0f; // semitones
    float extraDamping = 0.0f;       // 1/s added to every mode
    StringGlide glide;
    StringNoise noise;
    StringRefresh refresh;
    // A pick waits for its excitation, after this many draws of the picks it replaced.
    bool excitationPending = false;
    uint64_t replacedPickDraws = 0;
    // How many modes a pick at each MIDI note excites, with this tuning and
    // sample rate; -1 where not yet worked out.
    std::array<int16_t, 128> pickModeCounts {};

private:
    struct PickGeometry;
    PickGeometry pickGeometry() const;
    int excitedModeCount (const PickGeometry& geometry) const;
    int replacedPickModeCount();
    void forgetPickModeCounts();
    // Excites the modes of a deferred pick, if one waits.
    void settle();
    // The note's state at a pick, all but its excitation and the levels of
    // its attack noises, which only a render reads.
    void placeNote (int midiNote, float newVelocity, int newArticulation, float pickSign);
    void startGlide (double from, double to, double seconds);
    void setAttackNoises (int midiNote);
    void refreshIfDue (int pickup, const PickupControls& controls);
    void releaseDecayedModes();
    RefreshKey refreshKey (float pitch) const;
    ModeRefreshInputs refreshInputsAt (float pitch, int pickup, const PickupControls& controls) const;
    void advanceFretCrossing();
    struct NoiseDecays;
    NoiseDecays noiseDecays() const;
    bool noiseSounds() const;
    float renderNoise (const NoiseDecays& decays);
    template <typename Visit>
    void forEachDecayingNoise (const NoiseDecays& decays, Visit&& visit);
    void renderSpan (float* out, int length);
    void addDecayingNoises (float* noisesOut, int length);
    void endGlide();
    void clearBlockPadding();
};
} // namespace dunmere
