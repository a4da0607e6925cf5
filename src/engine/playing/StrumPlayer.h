#pragma once

#include "engine/Vocabulary.h"
#include "engine/playing/Chord.h"
#include "engine/playing/ChordVoicing.h"
#include "engine/playing/StringBank.h"

#include <array>
#include <cstdint>

namespace dunmere
{
// How the player has set up strumming, read once per block.
struct StrumSettings
{
    float strumMilliseconds = defaultStrumMilliseconds; // across the struck strings of a gentle stroke
    ChordVoicingMode voicing = ChordVoicingMode::asHeld;
    int articulation = 0; // of plain strokes; muted strokes are palm-muted
    OpenStringNotes openNotes {};
};

// One string of a planned stroke.
struct StrokeString
{
    int stringIndex = 0;
    int note = 0;
    int delaySamples = 0; // from the stroke
    float velocity = 0.0f;
};

struct StrokePlan
{
    std::array<StrokeString, stringCount> strings {};
    int count = 0;
    float pickSign = 1.0f;
    int articulation = 0;
};

// The strumming hand: the held keys form a chord shape, which stays latched
// after they are released until the next key is pressed; the strum keys
// strike it on the string bank, one string after another.
class StrumPlayer
{
public:
    void prepare (double newSampleRate);
    // Forgets the shape, the chord and where the hand was; the humanising
    // starts over, so a performance played again sounds the same.
    void reset();

    // A key of the chord shape pressed or released. A press makes the notes
    // held at that moment the shape; a release leaves the shape as it is.
    void holdNote (int note);
    void releaseNote (int note);
    // Every key up at once (the all-notes-off controllers); the shape stays.
    void releaseAllNotes();

    // The chord the shape names (no chord for one note or an unnamed set).
    const Chord& chord() const { return shapeChord; }
    bool hasShape() const { return shapeCount > 0; }
    // Some key of the shape is down.
    bool keysHeld() const;

    void stroke (StrumStroke stroke, float velocity, const StrumSettings& settings, StringBank& bank);
    // A stroke across a voicing the hand keeps (a pattern waiting for the
    // beat to change chord), and one string of it picked alone.
    void strikeVoicing (StrumStroke stroke, float velocity, const ChordVoicing& voicing, const StrumSettings& settings, StringBank& bank);
    void pickString (int stringIndex, float velocity, const ChordVoicing& voicing, const StrumSettings& settings, StringBank& bank);

    // The strings a stroke would strike with this voicing, when and how hard.
    StrokePlan planStroke (StrumStroke stroke, float velocity, const ChordVoicing& voicing, const StrumSettings& settings);

    // The voicing the next stroke strikes.
    const ChordVoicing& currentVoicing (const StrumSettings& settings);

    static constexpr int maxShapeNotes = 16;
    static constexpr int midiNoteCount = 128;

private:
    float nextRandom(); // deterministic, in [-1, 1)
    // The fretting hand stops every string whose note the voicing does not keep.
    static void fretVoicing (const ChordVoicing& voicing, StringBank& bank);

    double sampleRate = 44100.0;
    std::array<uint8_t, midiNoteCount> heldCount {};
    std::array<int, maxShapeNotes> shape {};
    int shapeCount = 0;
    Chord shapeChord;

    ChordVoicing voicing;
    ChordVoicing previousVoicing;
    bool voicingStale = true;
    ChordVoicingMode voicedMode = ChordVoicingMode::asHeld;
    OpenStringNotes voicedOpenNotes {};

    uint32_t humanState = 0;
};
} // namespace dunmere
