#pragma once

#include "PickupControls.h"
#include "StringTuning.h"
#include "StringVoice.h"

#include <array>
#include <cstdint>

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
    void noteOff (int note, bool autoSustain);
    // Slides the most recently played string down and ends it.
    bool slideOffLatest (float velocity);
    void setPitchBend (float semitones);
    void dampReleased();
    float renderSample (int pickup, const PickupControls& controls);

    // Cost of placing a note on a string as it is now; lower is better.
    float placementCost (int stringIndex, int note) const;
    int chooseString (int note) const;
    int findLegatoVoice (int note) const;
    int chooseLegatoFallback (int note) const;
    int latestVoice() const;

    std::array<StringVoice, stringCount> voices;
    std::array<uint64_t, stringCount> noteStamps {};
    uint64_t noteCounter = 0;
    int32_t legatoVoice = -1;
    float pickSign = 1.0f;

private:
    void clearPlayingState();
    void stamp (int voice);
    int startPicked (int voice, int note, float velocity, int articulation);
    int latestAmong (bool heldOnly) const;
};
