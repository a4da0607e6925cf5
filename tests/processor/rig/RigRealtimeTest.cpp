// The rig on the audio thread: with every stage on, while settings change and
// while cabinets are swapped, it allocates nothing, takes no lock and
// touches no file.
#include "processor/rig/Rig.h"
#include "samples/WavFixtures.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace dunmere
{
namespace
{
TEST (RigRealtime, ProcessIsAllocationLockAndFileFreeThroughSettingChangesAndCabinetSwaps)
{
    constexpr double rate = 48000.0;
    constexpr int run = 256;
    Rig rig;
    rig.prepare (rate, run);

    wavfixtures::TemporaryFolder folder;
    const auto userFile = folder.child ("room.wav");
    using namespace wavfixtures;
    ASSERT_TRUE (
        writeFile (userFile, riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 16 })), chunk ("data", samples16 ({ 12000, 9000, 3000, 2000, -800, 400 })) })));

    RigSettings settings;
    settings.driveOn = true;
    settings.delayOn = true;
    settings.reverbOn = true;
    settings.bright = true;

    std::vector<float> input ((size_t)run), left ((size_t)run), right ((size_t)run);
    AudioThreadCounts total;
    int phase = 0;
    for (int block = 0; block < 600; ++block)
    {
        // Off the audio thread, as the editor or a state load would.
        if (block % 100 == 50)
            rig.cabinet().chooseBuiltIn (block / 100);
        if (block == 420)
        {
            ASSERT_TRUE (rig.cabinet().chooseUserFile (userFile).wasOk());
        }
        if (block == 520)
            rig.cabinet().chooseOff();

        settings.voicing = (AmpVoicing)((block / 60) % ampVoicingCount);
        settings.gain = (float)(block % 11);
        settings.treble = (float)((block * 3) % 11);
        settings.delaySync = block % 200 >= 100;
        settings.delayMs = 100.0f + (float)(block % 7) * 50.0f;
        for (auto& x : input)
            x = 0.3f * (float)std::sin (2.0 * std::numbers::pi * 147.0 * phase++ / rate);

        {
            ScopedAudioThreadGuard guard;
            rig.setSettings (settings);
            rig.process (input.data(), left.data(), right.data(), run);
            const auto counts = guard.counts();
            total.allocations += counts.allocations;
            total.locks += counts.locks;
            total.fileSystemCalls += counts.fileSystemCalls;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (100)); // lets the new engines be built
    }
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
    EXPECT_EQ (total.fileSystemCalls, 0);
}
} // namespace
} // namespace dunmere
