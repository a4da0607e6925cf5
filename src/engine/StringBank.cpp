#include "StringBank.h"

void StringBank::prepare (double) {}
void StringBank::reset() {}
void StringBank::noteOn (int, float, int) {}
void StringBank::noteOff (int, bool) {}
bool StringBank::slideOffLatest (float) { return false; }
void StringBank::setPitchBend (float) {}
void StringBank::dampReleased() {}
float StringBank::renderSample (int, const PickupControls&) { return 0.0f; }
