#pragma once

// The on-screen keyboard that marks and explains the keyswitch keys.
#include "ToberinKeyboard.h"
