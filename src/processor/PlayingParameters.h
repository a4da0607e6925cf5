#pragma once

#include "engine/Vocabulary.h"
#include "engine/modes/PickupControls.h"
#include "engine/playing/FrettingHand.h"
#include "engine/playing/StrumPlayer.h"

#include <atomic>

namespace dunmere
{
// The raw parameter values read while the instrument plays: the four pickup
// controls, the pitch-bend range and the output trim. The parameter tree keeps
// each as an atomic; whatever owns such atomics can stand in for the tree.
class PlayingParameters
{
public:
    struct Sources
    {
        const std::atomic<float>* bridgeVolume = nullptr;
        const std::atomic<float>* bridgeTone = nullptr;
        const std::atomic<float>* neckVolume = nullptr;
        const std::atomic<float>* neckTone = nullptr;
        const std::atomic<float>* pitchBendRangeIndex = nullptr; // may be missing: the default range then
        const std::atomic<float>* outputTrimDb = nullptr;
        const std::atomic<float>* midiModeIndex = nullptr; // these three may be missing: their first choice then
        const std::atomic<float>* tuningIndex = nullptr;
        const std::atomic<float>* capoFret = nullptr;
        const std::atomic<float>* strumSwitch = nullptr; // these three may be missing: strum off, its defaults
        const std::atomic<float>* strumMilliseconds = nullptr;
        const std::atomic<float>* voicingIndex = nullptr;
        const std::atomic<float>* placementIndex = nullptr; // may be missing: Note by note
    };

    explicit PlayingParameters (const Sources& sources);

    // A control holding a non-number plays fully open.
    PickupControls pickupControls() const;
    // The raw values, non-numbers included.
    PickupControls pickupControlsAsSet() const;
    float pitchBendRangeSemitones() const;
    float outputTrimDb() const;
    MidiInputMode::Index midiMode() const;
    Tuning::Index tuning() const;
    int capo() const;
    bool strumOn() const;
    float strumMilliseconds() const;
    ChordVoicingMode voicing() const;
    PlacementMode placement() const;

private:
    Sources sources;
};
} // namespace dunmere
