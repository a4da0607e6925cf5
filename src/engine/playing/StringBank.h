#pragma once

#include "engine/modes/PickupControls.h"
#include "engine/playing/FingeringPlanner.h"
#include "engine/playing/FrettingHand.h"
#include "engine/playing/NotePlacementLog.h"
#include "engine/strings/StringTuning.h"
#include "engine/strings/StringVoice.h"

#include <array>
#include <cstdint>

namespace dunmere
{
// The six strings of the guitar and the choice of string and fret for each
// note, as a guitarist would make it: free strings first, near the fifth fret,
// with small hand movements.
class StringBank
{
public:
    StringBank();

    void prepare (double sampleRate);
    void reset();

    // Plays a note; returns the string that took it, or -1 when none can.
    int noteOn (int note, float velocity, int articulation);
    // How notes find their strings; Note by note unless set.
    void setPlacement (PlacementMode mode);
    PlacementMode placement() const { return placementMode; }
    // Guitarist placement: the notes about to be played at this moment are
    // one chord, placed together when one hand position holds them.
    void planChord (const int* notes, int count);
    const FrettingHand& frettingHand() const { return guitaristHand; }
    // A fingering planned for a whole performance, in order of onset on the
    // placement log's clock: a note it names plays on its string. The
    // caller keeps the notes alive while the bank plays.
    void setPlannedFingering (const PlannedNote* notes, size_t count);
    // Plays a note on the given string (a Legato Slide glides it when it is
    // held); a note that string cannot reach from its open note up is placed
    // by noteOn instead.
    int noteOnString (int stringIndex, int note, float velocity, int articulation);
    void noteOff (int note, bool autoSustain);
    // Releases the note on that string only (a guitar controller's string
    // channel: the same note may sound on another string too).
    void noteOffString (int stringIndex, int note, bool autoSustain);
    // Slides the most recently played string down and ends it.
    bool slideOffLatest (float velocity);
    // The bend of every string; each string adds its own on top.
    void setPitchBend (float semitones);
    void setStringBend (int stringIndex, float semitones);
    // Which bends a string follows: the shared one, its own, or both (the
    // default). A guitar controller's string channel bends only its note,
    // and the keyboard's wheel only the notes the keyboard placed.
    void setBendSources (int stringIndex, bool followsShared, bool followsOwn);
    void setFingerVibrato (int stringIndex, float depthSemitones);
    // Tunes the strings (nut notes, low string first) and sets the capo.
    void setTuning (const std::array<int, stringCount>& nutNotes, int capoFret);
    // Where playing starts on each string: nut plus capo, low string first.
    std::array<int, stringCount> openNotes() const;
    // A note a recording plays: logged where the bank would have placed it.
    void logSampleNote (int note, float velocity, int articulation);
    void dampReleased();
    // The next length samples of the six strings, summed, written to out.
    void renderRun (int pickup, const PickupControls& controls, float* out, int length);
    // No string sounds and no strummed pick waits: every run renders zeros.
    bool isSilent() const;

    // Starts a string some samples from now, with a pick direction of its
    // own, so that the strings of a strum sound one after another; a pick
    // already waiting on that string is replaced. Every render call counts
    // one sample down.
    void schedulePick (int stringIndex, int note, float velocity, int articulation, float strokeSign, int delaySamples);
    void cancelScheduledPicks();
    // Samples until the next waiting pick starts, -1 when none waits: a
    // render working in runs of samples ends its run there.
    int samplesUntilNextPick() const;
    // Hand damping on every sounding string, waiting picks cancelled.
    void dampAll();
    // Hand damping on one string: its note ends now.
    void dampString (int stringIndex);

    // Cost of placing a note on a string as it is now; lower is better.
    float placementCost (int stringIndex, int note) const;
    int chooseString (int note) const;
    int findLegatoVoice (int note) const;
    int chooseLegatoFallback (int note) const;
    int latestVoice() const;

    // What the bank did, for tablature and the fingering display; the
    // caller sets its clock (in samples) before handing over events.
    NotePlacementLog placements;

    std::array<StringVoice, stringCount> voices;
    std::array<uint64_t, stringCount> noteStamps {};
    uint64_t noteCounter = 0;
    int32_t legatoVoice = -1;
    float pickSign = 1.0f;
    float sharedBend = 0.0f;
    std::array<float, stringCount> stringBends {};
    std::array<bool, stringCount> followsSharedBend { true, true, true, true, true, true };
    std::array<bool, stringCount> followsOwnBend { true, true, true, true, true, true };

private:
    struct ScheduledPick
    {
        bool waiting = false;
        int note = 0;
        float velocity = 0.0f;
        int articulation = 0;
        float pickSign = 1.0f;
        int delaySamples = 0;
        uint64_t onsetSample = 0; // on the placement log's clock
    };

    void clearPlayingState();
    void startDuePicks();
    void countDownPicks (int samples);
    void stamp (int voice);
    void logPick (int voice, int note, int articulation, NoteStart::Index how);
    int placeNote (int note, float velocity, int articulation, NoteStart::Index how);
    int startPicked (int voice, int note, float velocity, int articulation, NoteStart::Index how);
    int glide (int voice, int note, float velocity);
    void applyBend (int stringIndex);
    int latestAmong (bool heldOnly) const;

    // The place part of every MIDI note's cost on a string, infinity where
    // it cannot play it; worked out again whenever the string is retuned.
    void tabulatePlaceCosts (int stringIndex);

    int chooseStringForHand (int note);
    int plannedString (int note);
    int replaceFormingChord (int note);

    std::array<std::array<float, 128>, stringCount> placeCosts {};
    std::array<ScheduledPick, stringCount> scheduledPicks {};
    int waitingPicks = 0;

    PlacementMode placementMode = PlacementMode::noteByNote;
    FrettingHand guitaristHand;
    std::array<int, FrettingHand::maxChordNotes> plannedNotes {};
    std::array<int, FrettingHand::maxChordNotes> plannedStrings {};
    int plannedCount = 0;
    uint64_t plannedAt = 0; // on the placement log's clock: a plan is for its moment only

    const PlannedNote* fingering = nullptr;
    size_t fingeringCount = 0;
    size_t fingeringCursor = 0; // the first planned note not yet behind the clock
    uint64_t fingeringUsed = 0; // bit k: the cursor's k-th note has been played
    uint64_t fingeringUsedAt = 0;
};
} // namespace dunmere
