#include "OfflineRender.h"
#include <gtest/gtest.h>
