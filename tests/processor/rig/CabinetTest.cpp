// The built-in cabinets: the asset tool makes each of them again from its
// speaker model, and each sounds like a guitar speaker: a band from the cone's
// resonance to its break-up, steeply closed above it.
#include "processor/rig/Cabinet.h"
#include "samples/WavFixtures.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <numbers>

namespace dunmere
{
namespace
{
// The data pointers refer to bytes built into the program, so nothing here is owned or freed; size
// counts the whole file, header included.
struct BuiltInFile
{
    const char* fileName;
    const char* data;
    int size;
};

const BuiltInFile builtIns[] {
    { "cab_tweed_1x12.wav", BinaryData::cab_tweed_1x12_wav, BinaryData::cab_tweed_1x12_wavSize },
    { "cab_british_4x12.wav", BinaryData::cab_british_4x12_wav, BinaryData::cab_british_4x12_wavSize },
    { "cab_british_4x12_off_axis.wav", BinaryData::cab_british_4x12_off_axis_wav, BinaryData::cab_british_4x12_off_axis_wavSize },
    { "cab_american_2x12_room.wav", BinaryData::cab_american_2x12_room_wav, BinaryData::cab_american_2x12_room_wavSize },
};

constexpr int headerSize = 44;
constexpr double responseRate = 48000.0;

// Evaluates the Fourier sum of the 16-bit samples at the single frequency hz. The sum isn't
// divided by the length, so a lone sample of -32768 gives exactly 0 dB.
double gainDb (const BuiltInFile& file, double hz)
{
    const auto* samples = reinterpret_cast<const std::int16_t*> (file.data + headerSize);
    std::complex<double> sum = 0.0;
    // Two bytes make one sample: a file of 4140 bytes holds (4140 - 44) / 2 = 2048.
    for (int n = 0; n < (file.size - headerSize) / 2; ++n)
        sum += (double)samples[n] / 32768.0 * std::polar (1.0, -2.0 * std::numbers::pi * hz * n / responseRate);
    return 20.0 * std::log10 (std::abs (sum));
}

TEST (Cabinet, BuiltInResponsesComeFromTheSpeakerModel)
{
    wavfixtures::TemporaryFolder output;
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { DUNMERE_ASSET_TOOL, output.get().getFullPathName() }));
    // Reading until the output ends comes before the exit code and the files are looked at, so the
    // tool has finished writing.
    const auto messages = generator.readAllProcessOutput();
    ASSERT_EQ (generator.getExitCode(), 0u) << messages;

    for (const auto& file : builtIns)
    {
        juce::MemoryBlock generated;
        ASSERT_TRUE (output.child (file.fileName).loadFileAsData (generated)) << file.fileName;
        // Must stop the test on a mismatch, since memcmp reads file.size bytes from both blocks.
        ASSERT_EQ ((int)generated.getSize(), file.size) << file.fileName;
        EXPECT_EQ (std::memcmp (generated.getData(), file.data, (size_t)file.size), 0) << file.fileName;
    }
}

TEST (Cabinet, BuiltInResponsesPassTheGuitarBandAndCloseAboveIt)
{
    for (const auto& file : builtIns)
    {
        double band = 0.0;
        // Averages decibels, not amplitudes: gains of 2, 0, -1 and 3 dB give 1. The divisor must
        // match the number of frequencies.
        for (const auto hz : { 500.0, 1000.0, 2000.0, 3000.0 })
            band += gainDb (file, hz) / 4.0;
        EXPECT_NEAR (band, 0.0, 4.0) << file.fileName << ": the band sits near unity gain";
        // The limits follow the band's own level: with band at 1 dB, 8 kHz must lie below -9 dB.
        EXPECT_LT (gainDb (file, 8000.0), band - 10.0) << file.fileName;
        EXPECT_LT (gainDb (file, 12000.0), band - 25.0) << file.fileName;
        EXPECT_LT (gainDb (file, 40.0), band - 6.0) << file.fileName << ": below the cone's resonance";
    }
}
} // namespace
} // namespace dunmere
