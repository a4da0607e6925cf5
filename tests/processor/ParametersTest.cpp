#include "processor/DunmereAudioProcessor.h"
#include <gtest/gtest.h>
