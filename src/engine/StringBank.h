#pragma once

#include "PickupControls.h"

// The six strings of the guitar and the choice of string for each note.
// Silent placeholder with the operations the processor calls.
class StringBank
{
public:
    void prepare (double sampleRate);
    void reset();
    void noteOn (int note, float velocity, int articulation);
    void noteOff (int note, bool autoSustain);
    bool slideOffLatest (float velocity);
    void setPitchBend (float semitones);
    void dampReleased();
    float renderSample (int pickup, const PickupControls& controls);
};
