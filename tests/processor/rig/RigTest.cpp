// The rig measured as a listener would: aliasing of the driven amp, the level
// of a strummed chord through the defaults, tails that ring out, and the
// checks on a player's own impulse response.
#include "RigTestSupport.h"

#include "processor/rig/ImpulseResponseFile.h"
#include "samples/WavFixtures.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace dunmere
{
namespace
{
// Everything outside the harmonics of a driven sine: folded products land
// between them, unless the tone divides the rate (2 kHz at 48 kHz folds onto
// its own harmonics), so a tone that does not is measured beside it.
double worstNonHarmonicDb (const std::vector<float>& out, double hz, double rate)
{
    constexpr int order = 16;
    const auto size = (double)(1 << order);
    const auto db = spectrumDb (out, out.size() - (size_t)size, order);
    const auto binHz = rate / size;
    const auto fundamental = *std::max_element (db.begin() + (long)(hz / binHz) - 4, db.begin() + (long)(hz / binHz) + 5);

    constexpr double guardBins = 8.0; // the window's main lobe and the sag's slow sidebands
    auto worst = -1000.0;
    for (size_t k = (size_t)(30.0 / binHz); k < db.size(); ++k)
    {
        const auto f = (double)k * binHz;
        const auto nearest = std::round (f / hz) * hz;
        if (nearest > 0.0 && std::abs (f - nearest) <= guardBins * binHz)
            continue;
        worst = std::max (worst, db[k] - fundamental);
    }
    return worst;
}

TEST (Rig, DrivenAmpKeepsFoldedProducts60DecibelsBelowTheTone)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        AmpVoicing voicing;
        float gain;
        double hz;
    };
    const Case cases[] {
        { AmpVoicing::tweed, 10.0f, 2000.0 },        { AmpVoicing::tweed, 10.0f, 2093.0 },         { AmpVoicing::british, 10.0f, 2000.0 },
        { AmpVoicing::british, 10.0f, 2093.0 },      { AmpVoicing::americanClean, 10.0f, 2000.0 }, { AmpVoicing::americanClean, 10.0f, 2093.0 },
        { AmpVoicing::americanClean, 4.0f, 2093.0 },
    };
    for (const auto& c : cases)
    {
        RigSettings settings;
        settings.driveOn = true;
        settings.drive = 10.0f;
        settings.voicing = c.voicing;
        settings.gain = c.gain;
        settings.master = 10.0f;
        const auto out = throughAmp (settings, rate, sine (c.hz, 0.5f, rate, 1 << 17));
        const auto worst = worstNonHarmonicDb (out, c.hz, rate);
        std::printf ("aliasing, voicing %d gain %.0f, %.0f Hz: %.1f dB\n", (int)c.voicing, (double)c.gain, c.hz, worst);
        EXPECT_LT (worst, -60.0) << "voicing " << (int)c.voicing << ", gain " << c.gain << ", " << c.hz << " Hz";
    }
}

// The default rig gives a typical strummed chord a finished level.
TEST (Rig, DefaultsBringAStrummedChordToAFinishedLevel)
{
    constexpr double rate = 48000.0;
    constexpr int samples = 96000;
    ProcessorHarness h (rate, samples);
    const int chord[] { 40, 47, 52, 56, 59, 64 };
    juce::MidiBuffer midi;
    for (int i = 0; i < 6; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, chord[i], (juce::uint8)100), i * 480);
    const auto& direct = h.render (midi, samples);

    Rig rig;
    rig.prepare (rate, rigTestRun);
    std::vector<float> left ((size_t)samples), right ((size_t)samples);
    rig.process (direct.getReadPointer (0), left.data(), right.data(), samples);

    const auto peakDb = [] (const float* x, int n)
    {
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (x[i]));
        return 20.0 * std::log10 ((double)peak);
    };
    const auto in = peakDb (direct.getReadPointer (0), samples);
    const auto out = std::max (peakDb (left.data(), samples), peakDb (right.data(), samples));
    std::printf ("strummed chord: direct peak %.1f dBFS, through the default rig %.1f dBFS\n", in, out);
    EXPECT_GT (out, -12.0);
    EXPECT_LT (out, -3.0);
}

// A note and then silence: with every stage on the sound falls away, each
// stretch quieter than the one before until it is 100 dB down, and stays
// below that once the reported tail has passed.
TEST (Rig, TailsRingOutToSilence)
{
    constexpr double rate = 48000.0;
    Rig rig;
    rig.prepare (rate, rigTestRun);
    RigSettings settings;
    settings.driveOn = true;
    settings.delayOn = true;
    settings.delayMs = 250.0f;
    settings.delayFeedback = 0.5f;
    settings.reverbSize = 0.6f;
    rig.setSettings (settings);

    const auto noteSamples = (int)(0.2 * rate);
    const auto tailSamples = (int)std::ceil (rig.tailSeconds() * rate);
    auto input = sine (196.0, 0.3f, rate, noteSamples);
    input.resize ((size_t)(noteSamples + tailSamples), 0.0f);
    std::vector<float> left (input.size()), right (input.size());
    rig.process (input.data(), left.data(), right.data(), (int)input.size());

    // Peaks over successive delay periods after the note: the echoes and the
    // reverb both fall, so every period is quieter than the last.
    const auto period = (size_t)(0.25 * rate);
    constexpr float silenceFloor = 1e-5f; // -100 dBFS
    float previous = 1e9f;
    for (size_t start = (size_t)noteSamples + period; start + period <= left.size(); start += period)
    {
        float peak = 0.0f;
        for (size_t i = start; i < start + period; ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        if (previous > silenceFloor)
        {
            EXPECT_LE (peak, previous * 1.001f) << "at " << (double)start / rate << " s";
        }
        previous = peak;
    }
    float last = 0.0f;
    for (size_t i = left.size() - period; i < left.size(); ++i)
        last = std::max ({ last, std::abs (left[i]), std::abs (right[i]) });
    EXPECT_LT (last, silenceFloor) << "the tail of " << rig.tailSeconds() << " s is too short";
}

// Out-of-range settings are held to their ranges, and a rig that was never
// prepared gives silence rather than running.
TEST (Rig, OutOfRangeSettingsAndAnUnpreparedRigStayQuietAndFinite)
{
    std::vector<float> input ((size_t)rigTestRun, 0.25f), left ((size_t)rigTestRun, 1.0f), right ((size_t)rigTestRun, 1.0f);
    Rig unprepared;
    unprepared.process (input.data(), left.data(), right.data(), rigTestRun);
    EXPECT_EQ (*std::max_element (left.begin(), left.end()), 0.0f);
    EXPECT_EQ (*std::max_element (right.begin(), right.end()), 0.0f);

    Rig rig;
    rig.prepare (48000.0, rigTestRun);
    RigSettings wild;
    wild.driveOn = true;
    wild.voicing = (AmpVoicing)7;
    wild.drive = wild.gain = wild.treble = wild.master = 40.0f;
    wild.bass = wild.middle = -5.0f;
    wild.delayOn = true;
    wild.delayMs = -10.0f;
    wild.delayFeedback = 3.0f;
    wild.reverbSize = 9.0f;
    wild.tempoBpm = 0.0;
    rig.setSettings (wild);
    const auto tone = sine (110.0, 0.5f, 48000.0, 48000);
    for (int start = 0; start + rigTestRun <= (int)tone.size(); start += rigTestRun)
    {
        rig.process (tone.data() + start, left.data(), right.data(), rigTestRun);
        for (int i = 0; i < rigTestRun; ++i)
            ASSERT_TRUE (std::isfinite (left[(size_t)i]) && std::abs (left[(size_t)i]) < 64.0f) << left[(size_t)i];
    }
    EXPECT_TRUE (std::isfinite (rig.tailSeconds()));
}

struct RefusedFile
{
    const char* what;
    wavfixtures::Bytes bytes;
};

TEST (Rig, RefusesAnImpulseResponseThatIsNotAUsableMonoOrStereoWav)
{
    using namespace wavfixtures;
    const std::vector<std::int16_t> click { 16000, 8000, -4000, 1000 };
    const std::vector<RefusedFile> files {
        { "empty file", {} },
        { "not RIFF", { 'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E' } },
        { "no data", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 48000, 16 })) }) },
        { "no samples", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 48000, 16 })), chunk ("data", {}) }) },
        { "three channels", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 3, 48000, 16 })), chunk ("data", samples16 ({ 1, 2, 3, 4, 5, 6 })) }) },
        { "rate 4 kHz", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 4000, 16 })), chunk ("data", samples16 (click)) }) },
        { "silent", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 48000, 16 })), chunk ("data", samples16 ({ 0, 0, 0, 0 })) }) },
        { "compressed", riffWave ({ chunk ("fmt ", fmtBody ({ 2, 1, 48000, 4 })), chunk ("data", samples16 (click)) }) },
    };

    TemporaryFolder folder;
    for (const auto& file : files)
    {
        const auto path = folder.child (juce::String (file.what) + ".wav");
        ASSERT_TRUE (writeFile (path, file.bytes));
        ImpulseResponse response;
        response.sampleRate = 123.0;
        const auto result = readImpulseResponseFile (path, response);
        EXPECT_TRUE (result.failed()) << file.what;
        EXPECT_TRUE (result.getErrorMessage().startsWith (path.getFileName())) << result.getErrorMessage();
        EXPECT_EQ (response.sampleRate, 123.0) << file.what;
    }

    ImpulseResponse missing;
    EXPECT_TRUE (readImpulseResponseFile (folder.child ("nowhere.wav"), missing).getErrorMessage().contains ("no such file"));

    for (const auto channels : { 1u, 2u })
    {
        const auto path = folder.child ("good.wav");
        ASSERT_TRUE (writeFile (path, riffWave ({ chunk ("fmt ", fmtBody ({ 1, channels, 44100, 16 })), chunk ("data", samples16 (click)) })));
        ImpulseResponse response;
        EXPECT_TRUE (readImpulseResponseFile (path, response).wasOk());
        EXPECT_EQ (response.samples.getNumChannels(), (int)channels);
        EXPECT_EQ (response.samples.getNumSamples(), (int)click.size() / (int)channels);
        EXPECT_EQ (response.sampleRate, 44100.0);
    }
}

// Swapping the cabinet while a tone plays crossfades: from one sample to the
// next the output never jumps further than it does with any one cabinet
// settled in place.
TEST (Rig, CabinetSwapWhilePlayingIsClickFree)
{
    constexpr double rate = 48000.0;
    constexpr int blocksPerCabinet = 100;
    Rig rig;
    rig.prepare (rate, rigTestRun);
    std::vector<float> left ((size_t)rigTestRun), right ((size_t)rigTestRun);

    auto settledStep = 0.0f, swappingStep = 0.0f, previous = 0.0f;
    int phase = 0;
    for (int block = 0; block < 4 * blocksPerCabinet; ++block)
    {
        const auto withinCabinet = block % blocksPerCabinet;
        if (block == blocksPerCabinet)
            rig.cabinet().chooseBuiltIn (1);
        if (block == 2 * blocksPerCabinet)
            rig.cabinet().chooseOff();
        if (block == 3 * blocksPerCabinet)
            rig.cabinet().chooseBuiltIn (3);

        float input[rigTestRun];
        for (auto& x : input)
            x = 0.2f * (float)std::sin (2.0 * std::numbers::pi * 330.0 * phase++ / rate);
        rig.process (input, left.data(), right.data(), rigTestRun);
        for (const auto x : left)
        {
            const auto step = std::abs (x - previous);
            previous = x;
            if (withinCabinet >= blocksPerCabinet / 2)
                settledStep = std::max (settledStep, step);
            else if (block >= blocksPerCabinet)
                swappingStep = std::max (swappingStep, step);
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200)); // the new engine is built in the background
    }
    EXPECT_LT (swappingStep, 1.05f * settledStep);
}
} // namespace
} // namespace dunmere
