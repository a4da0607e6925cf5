/*
 * A prepared bank with no note started must render exactly zero.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

TEST (StringBank, IdleBankIsSilent)
{
    StringBank bank;
    bank.prepare (48000.0);
    EXPECT_EQ (bank.renderSample (0, PickupControls {}), 0.0f);
}
