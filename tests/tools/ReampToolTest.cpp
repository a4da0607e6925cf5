// dunmere-render --reamp: a recorded direct input through the rig alone, and
// the inputs and settings it refuses without leaving a file behind.
#include "samples/WavFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace dunmere
{
namespace
{
struct ReampRun
{
    // Stays at 99 when the tool cannot be started, which matches neither the 0 nor the 2 the tests
    // expect.
    juce::uint32 exitCode = 99;
    juce::String output;
};

// Standard output and error arrive in one string, so a refusal's message can be searched for
// without knowing which stream carried it.
ReampRun reamp (const juce::StringArray& args)
{
    juce::StringArray command { DUNMERE_RENDER_TOOL, "--reamp" };
    command.addArray (args);
    juce::ChildProcess child;
    ReampRun run;
    if (!child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Until the output ends and the process with it; the exit status is read
    // once the framework has seen the process end.
    juce::MemoryOutputStream output;
    char chunk[4096];
    for (;;)
    {
        // Reading while the tool runs keeps its pipe from filling up and blocking it. A read that
        // yields nothing ends the loop only if the process has gone too.
        const auto got = child.readProcessOutput (chunk, sizeof (chunk));
        if (got > 0)
            output.write (chunk, (size_t)got);
        else if (!child.isRunning())
            break;
        else
            juce::Thread::sleep (5);
    }
    run.output = output.toString();
    run.exitCode = child.getExitCode();
    return run;
}

// A sine at a quarter of full scale, 16-bit, interleaved over the channels.
wavfixtures::Bytes sineWav (std::uint32_t channels, std::uint32_t rate, int frames)
{
    // Each frame repeats one value over the channels, so a stereo file carries the same sine on
    // both sides and frames counts time, not samples.
    std::vector<std::int16_t> samples;
    for (int n = 0; n < frames; ++n)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples.push_back ((std::int16_t) (8000.0 * std::sin (2.0 * std::numbers::pi * 196.0 * n / rate)));
    using namespace wavfixtures;
    return riffWave ({ chunk ("fmt ", fmtBody ({ 1, channels, rate, 16 })), chunk ("data", samples16 (samples)) });
}

TEST (ReampTool, PlaysADirectInputThroughTheRigIntoStereo)
{
    wavfixtures::TemporaryFolder folder;
    struct Case
    {
        std::uint32_t channels, rate;
        juce::StringArray settings;
        // The first case asks for one second of input plus one of tail, 96000 frames at 48 kHz.
        // The second switches the reverb off and asks for the input's length only.
        double shortestSeconds; // the input and at least this much tail
    };
    const Case cases[] {
        { 1, 48000, {}, 1.0 + 1.0 },
        { 2, 44100, { "--set", "cab=4", "--set", "reverb_on=0", "--set", "drive_on=1", "--set", "amp_voicing=1" }, 1.0 },
    };
    for (const auto& c : cases)
    {
        // Both cases share these names, so the second run also has to replace an output that
        // exists; the 44100 Hz check would fail on the old file.
        const auto in = folder.child ("di.wav"), out = folder.child ("amp.wav");
        ASSERT_TRUE (wavfixtures::writeFile (in, sineWav (c.channels, c.rate, (int)c.rate)));
        juce::StringArray args { in.getFullPathName(), out.getFullPathName() };
        args.addArray (c.settings);
        const auto run = reamp (args);
        ASSERT_EQ (run.exitCode, 0u) << run.output;

        juce::WavAudioFormat wav;
        // The stream is released to the format, which deletes it if no reader can be made;
        // otherwise the reader owns it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, (double)c.rate);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_GE ((double)reader->lengthInSamples, c.shortestSeconds * c.rate);

        juce::AudioBuffer<float> audio (2, (int)reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        // Measured over the first second only, where the input plays, so a long quiet tail cannot
        // pull the level down. The sine itself is near 0.17 RMS; 0.01 just tells sound from
        // silence.
        EXPECT_GT (audio.getRMSLevel (0, 0, (int)c.rate), 0.01f);
        EXPECT_GT (audio.getRMSLevel (1, 0, (int)c.rate), 0.01f);
    }
}

TEST (ReampTool, RefusesBadInputAndSettingsAndWritesNothing)
{
    wavfixtures::TemporaryFolder folder;
    const auto good = folder.child ("di.wav");
    // A valid input, shared by the cases that vary only the settings, so that a refusal there
    // comes from the setting.
    ASSERT_TRUE (wavfixtures::writeFile (good, sineWav (1, 48000, 4800)));
    const auto notWav = folder.child ("notes.wav");
    ASSERT_TRUE (notWav.replaceWithText ("not audio at all"));
    const auto threeChannels = folder.child ("three.wav");
    ASSERT_TRUE (wavfixtures::writeFile (threeChannels, sineWav (3, 48000, 480)));

    struct Refusal
    {
        juce::File input;
        juce::StringArray settings;
        // A fragment the output must contain, which tells the intended refusal from another that
        // also ends with status 2.
        const char* message;
    };
    const Refusal refusals[] {
        { folder.child ("missing.wav"), {}, "cannot be read" },
        { notWav, {}, "not a WAV file" },
        { threeChannels, {}, "mono or stereo" },
        { good, { "--set", "amp_gain=11" }, "outside" },
        { good, { "--set", "volume=3" }, "no rig setting" },
        { good, { "--set", "amp_gain=loud" }, "not a number" },
        { good, { "--set", "cab=7" }, "built-in cabinet" },
        { good, { "--set", "cab_file=" + notWav.getFullPathName() }, "not a WAV file" },
        { good, { "--set" }, "usage" },
    };
    for (const auto& r : refusals)
    {
        // The same path serves each case: a file left behind by one refusal would fail the
        // following ones as well.
        const auto out = folder.child ("amp.wav");
        juce::StringArray args { r.input.getFullPathName(), out.getFullPathName() };
        args.addArray (r.settings);
        const auto run = reamp (args);
        EXPECT_EQ (run.exitCode, 2u) << r.message;
        EXPECT_TRUE (run.output.contains (r.message)) << run.output;
        EXPECT_FALSE (out.exists()) << r.message;
    }
}
} // namespace
} // namespace dunmere
