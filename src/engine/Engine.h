#pragma once

// The string model engine: six modal string voices read out through the
// pickups and tone circuit, the bank that places notes on strings, and the
// chain of stages after them. Plain C++; nothing here depends on JUCE, and
// nothing allocates once built.
#include "engine/Vocabulary.h"
#include "engine/chain/DcBlocker.h"
#include "engine/chain/OutputTrim.h"
#include "engine/chain/StageChain.h"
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
