#pragma once

// The sample layer: the external sample library with its sample voices,
// and the embedded pick-scrape recordings.
#include "PickScrapePlayer.h"
#include "SampleLibrary.h"
#include "SampleLibraryIndex.h"
#include "SampleLibraryWatcher.h"
#include "SampleVoice.h"
#include "SampleVoiceBank.h"
