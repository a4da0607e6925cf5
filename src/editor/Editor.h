#pragma once

// The editor: the instrument's window contents.
#include "DunmereAudioProcessorEditor.h"
