#pragma once

// The instrument processor: parameters and saved state, the per-sample block
// loop and the performance controller that turns MIDI into playing.
#include "DunmereAudioProcessor.h"
#include "ParameterIds.h"
