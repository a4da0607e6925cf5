// The built VST3 and LV2 plug-ins in Ardour 7, run headless: ardour7-lua
// builds the sessions on Ardour's dummy audio backend (tools/ardour/
// session.lua) and ardour7-export plays them into WAV files, each step in a
// new process. Every test installs the plug-ins with the README's install command
// into a home folder of its own, so nothing touches the user's folders and
// parallel runs do not meet. The MIDI is the demo phrase of examples/, which
// uses keyswitches, a legato run, the pitch wheel and a six-note chord.
#include "BackgroundProcess.h"
#include "PluginHostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int ardourTimeoutMs = 240000;
constexpr int exportTimeoutMs = 90000; // an export takes a few seconds
constexpr int exportAttempts = 3;
// ardour7-export runs the dummy backend at its default period, so the
// renderer plays the same blocks (its sound does not depend on them).
constexpr int ardourExportBlockSize = 1024;
constexpr double agreementLimitDb = -60.0; // largest difference, relative to the peak
constexpr float audibleLevel = 0.05f;

// Across the demo phrase's held, bent note (2.25 s to 3.75 s), played on the
// neck pickup.
constexpr double toneRampStartSeconds = 2.3;
constexpr double toneRampEndSeconds = 3.7;
constexpr double brightnessWindowSeconds = 0.08;

const juce::File sourceRoot (DUNMERE_SOURCE_DIR);
const juce::File sessionScript = sourceRoot.getChildFile ("tools/ardour/session.lua");
const juce::File phraseGenerator = sourceRoot.getChildFile ("examples/make_demo_phrase.py");
constexpr const char* vst3ScannerFolder = "/usr/lib/ardour7";

struct Setting
{
    const char* id;
    float value;
};

// Non-default values for every kind of parameter but the keyswitch choices,
// which the saved-session test makes with a keyswitch.
const std::vector<Setting> savedSettings { { "bridge_volume", 6.0f }, { "neck_tone", 4.0f }, { "output", -5.0f }, { "pitch_bend_range", 3.0f } };
constexpr int neckPickupKeyswitch = 14;
constexpr float neckPickup = 2.0f;

juce::String formatArgument (const BuiltPlugin& plugin) { return juce::String (plugin.formatName).toLowerCase(); }

double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

float peakOf (const juce::AudioBuffer<float>& samples)
{
    float peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        peak = std::max (peak, samples.getMagnitude (channel, 0, samples.getNumSamples()));
    return peak;
}

// Largest difference over the first frames only.
float largestDifferenceBefore (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames)
{
    float largest = 0.0f;
    for (int channel = 0; channel < std::min (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < frames; ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int channel = 0; channel < std::min (a.getNumChannels(), b.getNumChannels()); ++channel)
            if (!juce::exactlyEqual (a.getSample (channel, i), b.getSample (channel, i)))
                return i;
    return -1;
}

// How much of a stretch's energy lies in its sample-to-sample changes, in dB:
// the tone control takes the highs away, and this falls with them.
double brightnessDb (const juce::AudioBuffer<float>& samples, double startSeconds)
{
    const auto start = (int)std::lround (startSeconds * hostSampleRate);
    const auto end = start + (int)std::lround (brightnessWindowSeconds * hostSampleRate);
    double changes = 0.0, energy = 0.0;
    const auto* x = samples.getReadPointer (0);
    for (int i = start; i < end; ++i)
    {
        changes += (double)(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        energy += (double)x[i] * x[i];
    }
    return 10.0 * std::log10 (changes / energy);
}

// The parameter values in the instrument's state as the LV2 saved it into the
// session's folder (the newest of its state folders): "<PARAM id= value=>".
std::map<juce::String, float> lv2SavedParameters (const juce::File& session)
{
    juce::File newest;
    int newestNumber = -1;
    for (const auto& entry : juce::RangedDirectoryIterator (session.getChildFile ("plugins"), true, "state.ttl"))
    {
        const auto number = entry.getFile().getParentDirectory().getFileName().fromFirstOccurrenceOf ("state", false, false).getIntValue();
        if (number > newestNumber)
        {
            newestNumber = number;
            newest = entry.getFile();
        }
    }
    const auto text = newest.loadFileAsString();
    const auto encoded = text.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock state;
    std::map<juce::String, float> values;
    if (!state.fromBase64Encoding (encoded))
        return values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize()))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = (float)param->getDoubleAttribute ("value");
    return values;
}

class ArdourSessionTest : public ::testing::TestWithParam<BuiltPlugin>
{
protected:
    void SetUp() override
    {
        home.createDirectory();
        environment.set ("HOME", home.getFullPathName());
        environment.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
        environment.set ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName());
        environment.set ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName());
        environment.set ("LV2_PATH", home.getChildFile (".lv2").getFullPathName() + ":/usr/lib/lv2");
        // One processing thread: every session here has one track, and
        // parallel test runs do not each start a thread per core.
        const auto config = home.getChildFile (".config/ardour7/config");
        ASSERT_TRUE (config.getParentDirectory().createDirectory());
        ASSERT_TRUE (config.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
                                             "    <Option name=\"processor-usage\" value=\"1\"/>\n  </Config>\n</Ardour>\n"));

        auto installEnvironment = environment;
        installEnvironment.set ("DUNMERE_BUILD_DIR", DUNMERE_BUILD_DIR);
        run ({ sourceRoot.getChildFile ("scripts/install-plugins.sh").getFullPathName(), "--no-build" }, installEnvironment);
        if (juce::String (GetParam().formatName) == "VST3")
        {
            // Ardour knows VST3 plug-ins only from its scanner's cache, which
            // it ignores unless it is newer than the bundle. The scanner dates
            // the cache in whole seconds, so a bundle installed within the
            // same second would look newer: it is dated a minute back first.
            const auto bundle = home.getChildFile (".vst3").getChildFile (juce::String (pluginName) + ".vst3");
            const auto aMinuteAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1.0);
            for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFilesAndDirectories))
                ASSERT_TRUE (entry.getFile().setLastModificationTime (aMinuteAgo));
            ASSERT_TRUE (bundle.setLastModificationTime (aMinuteAgo));
            auto scanEnvironment = environment;
            scanEnvironment.set ("LD_LIBRARY_PATH", vst3ScannerFolder);
            run ({ juce::String (vst3ScannerFolder) + "/ardour-vst3-scanner", "-q", bundle.getFullPathName() }, scanEnvironment);
        }
        run ({ "python3", phraseGenerator.getFullPathName(), phrase.getFullPathName() }, environment);
    }

    // Runs a program to its end; its output, with a failure when it did not succeed.
    juce::String run (const juce::StringArray& command, const juce::StringPairArray& extraEnvironment)
    {
        const auto result = runWithEnvironment (command, extraEnvironment, scratch.folder, ardourTimeoutMs);
        EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
        return result.output;
    }

    juce::String session (const juce::StringArray& arguments)
    {
        juce::StringArray command { "ardour7-lua", sessionScript.getFullPathName() };
        command.addArray (arguments);
        return run (command, environment);
    }

    // A new session holding the phrase, lasting as long as the renderer plays it.
    juce::File createSession (const juce::String& name, const std::vector<Setting>& settings)
    {
        const auto folder = scratch.folder.getChildFile (name);
        juce::StringArray arguments {
            "create", folder.getFullPathName(), name, formatArgument (GetParam()), phrase.getFullPathName(), juce::String (renderedFrames())
        };
        for (const auto& setting : settings)
            arguments.add (juce::String (setting.id) + "=" + juce::String (setting.value));
        session (arguments);
        return folder;
    }

    // Ardour 7.3 now and then hangs or aborts while it starts an export, its
    // butler or process graph waiting for each other (more often when several
    // run at once), before the plug-in has played anything; such an export is
    // run again, any other failure fails the test.
    juce::AudioBuffer<float> exportSession (const juce::File& folder, const juce::String& wavName)
    {
        const auto wav = scratch.folder.getChildFile (wavName);
        const juce::StringArray command { "ardour7-export", "-b", "float", "-o", wav.getFullPathName(), folder.getFullPathName(), folder.getFileName() };
        for (int attempt = 1;; ++attempt)
        {
            const auto result = runWithEnvironment (command, environment, scratch.folder, exportTimeoutMs);
            if (result.exitCode == 0)
                break;
            if (result.exitCode >= 0 || attempt == exportAttempts)
            {
                ADD_FAILURE() << command.joinIntoString (" ") << " ended with " << result.exitCode << "\n" << result.output;
                break;
            }
            std::cout << "ardour7-export did not finish (attempt " << attempt << "), running it again\n";
        }
        return readWav (wav);
    }

    juce::AudioBuffer<float> render (const juce::String& wavName, const std::vector<Setting>& settings)
    {
        const auto wav = scratch.folder.getChildFile (wavName);
        juce::StringArray command { DUNMERE_RENDER_TOOL, phrase.getFullPathName(), wav.getFullPathName(), "--block", juce::String (ardourExportBlockSize) };
        for (const auto& setting : settings)
            command.addArray ({ "--set", juce::String (setting.id) + "=" + juce::String (setting.value) });
        run (command, {});
        return readWav (wav);
    }

    juce::int64 renderedFrames()
    {
        if (defaultRender.getNumSamples() == 0)
            defaultRender = render ("default-render.wav", {});
        return defaultRender.getNumSamples();
    }

    static juce::AudioBuffer<float> readWav (const juce::File& wav)
    {
        juce::AudioBuffer<float> samples;
        double rate = 0.0;
        EXPECT_TRUE (readWavFile (wav, samples, rate)) << wav.getFullPathName();
        EXPECT_EQ (rate, hostSampleRate);
        return samples;
    }

    // The largest difference relative to the reference's peak, in dB.
    static double differenceDb (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& reference)
    {
        return decibels (largestDifference (exported, reference) / peakOf (reference));
    }

    ScratchFolder scratch;
    juce::File home = scratch.folder.getChildFile ("home");
    juce::File phrase = scratch.folder.getChildFile ("demo-phrase.mid");
    juce::StringPairArray environment;
    juce::AudioBuffer<float> defaultRender;
};

TEST_P (ArdourSessionTest, ExportAgreesWithTheRendererOnTheSameEvents)
{
    const auto folder = createSession ("phrase", {});
    const auto exported = exportSession (folder, "export.wav");
    renderedFrames();
    ASSERT_EQ (exported.getNumChannels(), 2);
    ASSERT_EQ (exported.getNumSamples(), defaultRender.getNumSamples());
    EXPECT_GT (peakOf (exported), audibleLevel);

    const auto agreement = differenceDb (exported, defaultRender);
    std::cout << GetParam().formatName << " in Ardour against dunmere-render: largest difference " << agreement << " dB of the peak\n";
    EXPECT_LT (agreement, agreementLimitDb);
}

TEST_P (ArdourSessionTest, NeckToneAutomationDarkensTheHeldNoteAsItPlays)
{
    const auto plainFolder = createSession ("plain", {});
    const auto automatedFolder = createSession ("automated", {});
    session ({ "automate",
               automatedFolder.getFullPathName(),
               "automated",
               "neck_tone",
               "10",
               "0",
               juce::String (toneRampStartSeconds),
               juce::String (toneRampEndSeconds) });
    const auto plain = exportSession (plainFolder, "plain.wav");
    const auto automated = exportSession (automatedFolder, "automated.wav");
    const auto darkest = render ("neck-tone-0.wav", { { "neck_tone", 0.0f } });
    ASSERT_EQ (automated.getNumSamples(), plain.getNumSamples());

    // Nothing changes before the block in which the line starts to fall: a
    // VST3 takes a block's parameter changes at its start.
    const auto rampStart = (int)std::lround (toneRampStartSeconds * hostSampleRate);
    std::cout << GetParam().formatName << ": the automated export leaves the plain one at sample " << firstDifference (automated, plain)
              << ", the line starts at " << rampStart << "\n";
    EXPECT_EQ (largestDifferenceBefore (automated, plain, rampStart - ardourExportBlockSize), 0.0f);

    // Across the note the automated export loses its highs step by step, from
    // the plain sound to that of the knob turned fully down.
    const std::vector<double> windows { toneRampStartSeconds, 2.6, 2.95, 3.3, toneRampEndSeconds - brightnessWindowSeconds };
    std::vector<double> loss;
    for (const auto start : windows)
        loss.push_back (brightnessDb (automated, start) - brightnessDb (plain, start));
    EXPECT_NEAR (loss.front(), 0.0, 0.3);
    for (size_t i = 1; i < loss.size(); ++i)
        EXPECT_LT (loss[i], loss[i - 1]) << "window at " << windows[i] << " s";
    EXPECT_NEAR (brightnessDb (automated, windows.back()), brightnessDb (darkest, windows.back()), 1.0);
}

TEST_P (ArdourSessionTest, ReopenedSessionKeepsItsSettingsKeyswitchChoiceAndSound)
{
    const auto folder = createSession ("saved", savedSettings);
    session ({ "keyswitch", folder.getFullPathName(), "saved", juce::String (neckPickupKeyswitch) });
    const auto first = exportSession (folder, "first.wav");

    // A new process opens the session, reads the parameters and saves it again.
    const auto shown = session ({ "parameters", folder.getFullPathName(), "saved" });
    auto expected = savedSettings;
    expected.push_back ({ "pickup", neckPickup });
    if (juce::String (GetParam().formatName) == "VST3")
    {
        for (const auto& setting : expected)
        {
            const auto line = shown.fromFirstOccurrenceOf (juce::String ("\n") + setting.id + " ", false, false).upToFirstOccurrenceOf ("\n", false, false);
            EXPECT_NEAR (line.getFloatValue(), setting.value, 1.0e-3) << setting.id << " as Ardour shows it";
        }
    }
    else
    {
        // Ardour shows no value for an LV2 property it has not set itself, so
        // the values are read from the state the plug-in saved.
        auto values = lv2SavedParameters (folder);
        for (const auto& setting : expected)
            EXPECT_NEAR (values[setting.id], setting.value, 1.0e-3) << setting.id << " in the saved plug-in state";
    }

    const auto second = exportSession (folder, "second.wav");
    ASSERT_EQ (second.getNumSamples(), first.getNumSamples());
    EXPECT_EQ (largestDifference (second, first), 0.0f);

    // The settings are what sounds: the renderer with the same values agrees,
    // the defaults clearly do not.
    EXPECT_LT (differenceDb (first, render ("settings.wav", expected)), agreementLimitDb);
    renderedFrames();
    EXPECT_GT (differenceDb (first, defaultRender), -20.0);
}

// Ardour lists the factory presets by their labels, and one chosen in a
// session sounds as the renderer plays that preset.
TEST_P (ArdourSessionTest, SelectsAFactoryPresetByItsLabel)
{
    const auto folder = createSession ("preset", {});
    const auto listed = session ({ "preset", folder.getFullPathName(), "preset", "Clean Bridge", "Open G Slide", "High Capo Shimmer", "Jazz Box" });
    for (const auto* label : { "Clean Bridge", "Jazz Box", "Open G Slide", "High Capo Shimmer" })
        EXPECT_TRUE (listed.contains (juce::String ("preset ") + label + "\n")) << listed;

    const auto exported = exportSession (folder, "preset.wav");
    const auto wav = scratch.folder.getChildFile ("preset-render.wav");
    run ({ DUNMERE_RENDER_TOOL, phrase.getFullPathName(), wav.getFullPathName(), "--block", juce::String (ardourExportBlockSize), "--preset", "Jazz Box" }, {});
    EXPECT_LT (differenceDb (exported, readWav (wav)), agreementLimitDb);
    renderedFrames();
    EXPECT_GT (differenceDb (exported, defaultRender), -20.0) << "the preset is what sounds";
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          ArdourSessionTest,
                          ::testing::Values (builtVst3, builtLv2),
                          [] (const auto& test) { return std::string (test.param.formatName); });
} // namespace
} // namespace dunmere
