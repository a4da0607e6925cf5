#pragma once

// The string model engine: six modal string voices read out through the
// pickups and tone circuit, and the bank that places notes on strings.
// Plain C++ value types; nothing here depends on JUCE or allocates.
#include "AsHeldVoicing.h"
#include "Chord.h"
#include "ChordVoicing.h"
#include "GuitarChordVoicing.h"
#include "ModeKernels.h"
#include "NotePlacementLog.h"
#include "PickupCircuit.h"
#include "PickupControls.h"
#include "StringBank.h"
#include "StringSynthesis.h"
#include "StringTuning.h"
#include "StringVoice.h"
#include "StrumPlayer.h"
#include "Vocabulary.h"
