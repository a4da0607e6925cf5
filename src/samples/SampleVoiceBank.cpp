#include "SampleVoiceBank.h"

void SampleVoiceBank::prepare (double) {}
void SampleVoiceBank::stopAll() {}
bool SampleVoiceBank::shouldUseSamples (bool, int, float, float, float, float, float, int) const { return false; }
bool SampleVoiceBank::startNote (int, float, int) { return false; }
float SampleVoiceBank::renderNextSample() { return 0.0f; }
