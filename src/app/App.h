#pragma once

// The application shell: the plug-in factory and the standalone configuration.
#include "StandaloneOptions.h"
