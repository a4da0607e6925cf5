#pragma once

// The string model engine: six modal string voices read out through the
// pickups and tone circuit, and the bank that places notes on strings.
// Plain C++ value types; nothing here depends on JUCE or allocates.
#include "engine/Vocabulary.h"
#include "engine/modes/ModeKernels.h"
#include "engine/modes/PickupCircuit.h"
#include "engine/modes/PickupControls.h"
#include "engine/playing/AsHeldVoicing.h"
#include "engine/playing/Chord.h"
#include "engine/playing/ChordVoicing.h"
#include "engine/playing/GuitarChordVoicing.h"
#include "engine/playing/NotePlacementLog.h"
#include "engine/playing/StringBank.h"
#include "engine/playing/StrumPlayer.h"
#include "engine/strings/StringSynthesis.h"
#include "engine/strings/StringTuning.h"
#include "engine/strings/StringVoice.h"
