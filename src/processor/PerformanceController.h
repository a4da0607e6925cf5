#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

#include "EventGroup.h"
#include "ExpressionChannels.h"
#include "LiveParameters.h"
#include "MidiMap.h"
#include "engine/playing/StringBank.h"
#include "engine/playing/StrumPatternPlayer.h"
#include "engine/playing/StrumPlayer.h"
#include "samples/PickScrapePlayer.h"
#include "samples/SampleVoiceBank.h"

namespace dunmere
{
// Turns MIDI into playing: keyswitches (pickup, articulation, pick scrapes,
// the slide-down gesture), the choice between a recorded sample and the
// string model for every played note, note-offs, the pitch wheel and the
// panic controllers. It plays the sound sources it is given with the block's
// parameter snapshot, into which its keyswitches write; the processor hands it
// the events of one sample position at a time.
class PerformanceController
{
public:
    PerformanceController (StringBank& strings, SampleVoiceBank& sampleVoices, PickScrapePlayer& pickScrapes, LiveParameters& parameters);

    // With every source prepared: the auto-sustain switch is taken as it
    // stands, no stroke waits and no chord is named.
    void prepare (double sampleRate);
    // With every source silenced: no stroke waits and no chord is named.
    void release();

    // At the start of every block, once the block's snapshot is read:
    // switching auto sustain off damps the strings whose keys are up, a new
    // MIDI mode, tuning or capo takes effect, a switched strum mode hands the
    // strings over, and a changed bend range retunes a held wheel.
    void beginBlock();

    // All events of one sample position, in buffer order: keyswitch note-ons
    // act first, then everything else in order; a chord cannot slide.
    void handleEventGroup (const EventGroup& events);

    // After beginBlock: where the song is at the block's first sample, which a
    // strum pattern follows.
    void followSong (const SongPosition& position, int blockSamples);
    // At the start of every run of samples, after that sample's events: the
    // pattern's steps due there play. Runs end at nextPatternStepSample().
    void playPatternStepsAt (int sample);
    int nextPatternStepSample() const { return patternPlayer.nextStepSample(); }
    // The step of the running pattern last played, -1 when none plays.
    int patternStepShown() const { return shownPatternStep.load(); }

    static bool isKeyswitch (int note);
    static bool isStrumShapeNote (int note);

    // The wheel's position (-1..1); it stays through prepare, release and the
    // panic controllers, and so does the bend it gives the strings.
    float pitchWheel() const { return wheel; }

    // How MIDI channels map onto the strings in the current MIDI mode.
    const ExpressionChannels& expression() const { return channels; }

    // The controllers mapped to parameters: a mapped controller's move plays
    // at once and its parameter follows on the message thread.
    MidiMap& midiMap() { return map; }
    const MidiMap& midiMap() const { return map; }
    // The expression volume a mapped controller set, as a gain (1 unless one did).
    float expressionGain() const { return expressionVolume; }

    // The chord the strum shape names, packed, for the status bar.
    int chordShown() const { return currentChord.load(); }

private:
    // The notes of a group that the bank places itself (not those a string
    // channel asks a string for); beyond six no chord is planned.
    struct GroupChord
    {
        std::array<int, FrettingHand::maxChordNotes> notes {};
        int count = 0;
    };
    // Keyswitch note-ons act, and the group's chord is gathered in the same
    // pass; the articulation the group's other notes play.
    int handleKeyswitchesFirst (const EventGroup& events, GroupChord& chord);
    bool playsOnTheStrings (int note) const;
    void handleEvent (const juce::MidiMessage& event);
    void applyControllerMove (const MidiMap::Move& move);
    void playNoteFrom (int channel, int note, float velocity, int articulation);
    // The string that sounds the note, -1 for a recording or none.
    int playNote (int note, float velocity, int articulation);
    void applyStringSetup();
    // Strum mode: held notes make the chord shape and the strum keys play it.
    void handleStrumEventGroup (const EventGroup& events, int articulation);
    StrumSettings readStrumSettings() const;
    void followStrumSwitch();

    StringBank& strings;
    SampleVoiceBank& sampleVoices;
    PickScrapePlayer& pickScrapes;
    LiveParameters& parameters;
    ExpressionChannels channels;
    MidiMap map;
    StrumPlayer strumPlayer;
    StrumPatternPlayer patternPlayer;

    float wheel = 0.0f;
    float expressionVolume = 1.0f; // a gain
    float bend = 0.0f;
    bool autoSustainSeen = false;
    Tuning::Index appliedTuning = Tuning::standard;
    int appliedCapo = 0;
    bool strumWasOn = false;
    StrumSettings strumSettings; // read once per block
    std::atomic<int> currentChord { Chord::packedNoChord };
    std::atomic<int> shownPatternStep { -1 };
};
} // namespace dunmere
