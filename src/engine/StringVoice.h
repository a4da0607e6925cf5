#pragma once

#include "PickupControls.h"
#include "StringTuning.h"
#include "Vocabulary.h"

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
    void start (int note, float newVelocity, int newArticulation, float pickSign);
    // Glides a sounding string to a new note without a new pick attack.
    bool legatoTo (int note, float newVelocity);
    // Slides the sounding note down and chokes it at the end of the slide.
    bool slideOff (float keyVelocity);
    void noteOff (int note, bool autoSustain);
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
    void startGlide (double from, double to, double seconds);

    float renderSample (int pickup, const PickupControls& controls);
    // Adds the voice's next length samples to out, as length calls of renderSample would give.
    void renderRun (int pickup, const PickupControls& controls, float* out, int length);
    void updateCoefficients (int pickup, const PickupControls& controls);
    // What a refresh with this pickup and these knobs needs, for the mode loops.
    ModeRefreshInputs refreshInputs (int pickup, const PickupControls& controls) const;
    void excite (float noteVelocity, int noteArticulation);

    // xorshift32, mapped to [-1, 1).
    float nextRandom();
    // The random sequence band-passed between the two one-pole low-passes.
    float nextNoise();

    int32_t stringIndex;
    StringSetup setup;
    int32_t midiNote = -1;
    int32_t fret = 0; // from the capo (or nut); negative when slackened
    bool active = false;
    bool keyHeld = false;
    int32_t articulation = Articulation::sustain;
    double sampleRate = 44100.0;
    ModeTable modes;
    int32_t modeCount = 0;
    float velocity = 0.8f;
    float bendSemitones = 0.0f;
    float fingerVibratoDepth = 0.0f; // semitones
    float pickDirection = 1.0f;      // +1 down-stroke, -1 up-stroke
    float noteTime = 0.0f;           // seconds since the note started
    double notePitch = 60.0;
    double glideFrom = 60.0;
    double glideTo = 60.0;
    int32_t glideLength = 0; // samples
    int32_t glidePosition = 0;
    bool gliding = false;
    bool slidingOff = false; // the running glide ends the note
    float scrapeLevel = 0.0f;
    float extraDamping = 0.0f; // 1/s added to every mode
    float attackNoise = 0.0f;
    float attackNoiseTime = 0.0075f; // s
    float releaseNoise = 0.0f;
    float thumpNoise = 0.0f;
    float thumpNoiseTime = 0.0042f; // s
    float chainGain3200 = 1.0f;
    float chainGain2600 = 1.0f;
    float legatoNoise = 0.0f;
    float fretClick = 0.0f;
    float fretClickSign = 1.0f;
    int32_t lastFret = 0;
    float noiseLow = 0.0f;
    float noiseHigh = 0.0f;
    float noiseLowCoeff = 0.0f;
    float noiseHighCoeff = 0.0f;
    uint32_t rngState = 0x12345678u;
    int32_t refreshCountdown = 0;
    int32_t lastPickup = 0;
    PickupControls lastControls;
    RefreshKey lastRefresh; // with lastPickup and lastControls, the last refresh's inputs

private:
    void setAttackNoises (int note);
    void refreshIfDue (int pickup, const PickupControls& controls);
    RefreshKey refreshKey (float pitch) const;
    ModeRefreshInputs refreshInputsAt (float pitch, int pickup, const PickupControls& controls) const;
    void advanceFretCrossing();
    struct NoiseDecays;
    NoiseDecays noiseDecays() const;
    bool noiseSounds() const;
    float renderNoise (const NoiseDecays& decays);
    void renderSpan (float* out, int length);
    void endGlide();
    void clearBlockPadding();
};
} // namespace dunmere
