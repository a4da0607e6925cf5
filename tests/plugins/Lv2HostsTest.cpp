// The LV2 build in hosts from Debian's packages: lilv's tools read its
// generated Turtle, and jalv runs it as a JACK client fed by a JACK MIDI
// sequencer, on a dummy JACK server of the test's own.
#include "../support/ExpectedParameters.h"
#include "BackgroundProcess.h"
#include "PluginHostSupport.h"
#include "ScreenPixels.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace dunmere
{
namespace
{
constexpr const char* jalvClient = "dunmere_jalv";
constexpr const char* sequencerClient = "dunmere_sequencer";
constexpr int startupWaitMs = 30000;
constexpr int readyRetryMs = 200;
constexpr int minimumFactoryPresets = 24;
constexpr float audibleLevel = 0.01f;
constexpr float silenceLevel = 1.0e-4f; // below one step of the 16-bit recording

// The built bundle first, then the system's LV2 specifications, which lilv
// needs to know the plug-in classes.
juce::StringPairArray lv2Environment()
{
    juce::StringPairArray environment;
    environment.set ("LV2_PATH", juce::File (builtLv2.path).getParentDirectory().getFullPathName() + ":/usr/lib/lv2");
    return environment;
}

struct Lv2Port
{
    juce::String symbol;
    juce::StringArray types; // the last part of each class, e.g. "AudioPort", "OutputPort"
};

// The ports in lv2info's listing: a "Port N:" heading, then indented
// "Type:" lines (continued without a key) and a "Symbol:" line.
std::vector<Lv2Port> portsListedBy (const juce::String& listing)
{
    std::vector<Lv2Port> ports;
    juce::String lastKey;
    for (const auto& rawLine : juce::StringArray::fromLines (listing))
    {
        const auto line = rawLine.trim();
        if (line.startsWith ("Port ") && line.endsWithChar (':'))
        {
            ports.emplace_back();
            continue;
        }
        if (ports.empty() || line.isEmpty())
            continue;

        const auto hasKey = line.containsChar (':') && !line.startsWith ("http");
        const auto key = hasKey ? line.upToFirstOccurrenceOf (":", false, false) : lastKey;
        const auto value = hasKey ? line.fromFirstOccurrenceOf (":", false, false).trim() : line;
        if (key == "Type")
            ports.back().types.add (value.fromLastOccurrenceOf ("#", false, false));
        else if (key == "Symbol")
            ports.back().symbol = value;
        lastKey = key;
    }
    return ports;
}

int countPorts (const std::vector<Lv2Port>& ports, const char* kind, const char* direction)
{
    int count = 0;
    for (const auto& port : ports)
        if (port.types.contains (kind) && port.types.contains (direction))
            ++count;
    return count;
}

// The parameter IDs the plug-in's description lists after the predicate, in
// the normalised Turtle that lv2info -p writes: "<predicate> <uri:id> , <uri:id> ;".
juce::StringArray parametersAfter (const juce::String& turtle, const juce::String& predicate)
{
    const auto list = turtle.fromFirstOccurrenceOf ("<" + predicate + ">", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray ids;
    for (const auto& token : juce::StringArray::fromTokens (list, " \t\n,", ""))
        if (token.startsWith ("<" + juce::String (lv2PluginUri) + ":"))
            ids.add (token.fromLastOccurrenceOf (":", false, false).dropLastCharacters (1));
    return ids;
}

juce::StringArray parameterIds()
{
    juce::StringArray ids;
    for (const auto& parameter : expectedParameters())
        ids.add (parameter.id);
    return ids;
}

bool sameMembers (juce::StringArray a, juce::StringArray b)
{
    a.sort (false);
    b.sort (false);
    return a == b;
}

TEST (Lilv, ListsThePluginWithItsPortsAndParameters)
{
    ScratchFolder scratch;
    const auto environment = lv2Environment();

    const auto listed = runWithEnvironment ({ "lv2ls" }, environment, scratch.folder);
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (juce::StringArray::fromLines (listed.output).contains (lv2PluginUri)) << listed.output;

    const auto info = runWithEnvironment ({ "lv2info", lv2PluginUri }, environment, scratch.folder);
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_FALSE (info.output.containsIgnoreCase ("error") || info.output.containsIgnoreCase ("warning")) << info.output;
    EXPECT_TRUE (info.output.contains (juce::String ("Name:              ") + pluginName)) << info.output;
    EXPECT_TRUE (info.output.contains ("Class:             Instrument Plugin")) << info.output;

    const auto ports = portsListedBy (info.output);
    EXPECT_EQ (countPorts (ports, "AudioPort", "OutputPort"), 2);
    EXPECT_EQ (countPorts (ports, "AudioPort", "InputPort"), 0);
    EXPECT_EQ (countPorts (ports, "AtomPort", "InputPort"), 1);

    // The plug-in's description as lilv understood it, written back as Turtle.
    const auto description = scratch.folder.getChildFile ("description.ttl");
    const auto written = runWithEnvironment ({ "lv2info", "-p", description.getFullPathName(), lv2PluginUri }, environment, scratch.folder);
    ASSERT_EQ (written.exitCode, 0) << written.output;
    const auto turtle = description.loadFileAsString();
    EXPECT_TRUE (turtle.contains ("<http://lv2plug.in/ns/ext/midi#MidiEvent>")) << "the input port takes no MIDI";
    EXPECT_TRUE (sameMembers (parametersAfter (turtle, "http://lv2plug.in/ns/ext/patch#writable"), parameterIds())) << turtle;
    EXPECT_TRUE (sameMembers (parametersAfter (turtle, "http://lv2plug.in/ns/ext/patch#readable"), parameterIds())) << turtle;
    // LV2 carries the last two of the version's three numbers.
    const auto version = juce::StringArray::fromTokens (pluginVersion, ".", "");
    ASSERT_EQ (version.size(), 3);
    EXPECT_TRUE (turtle.contains ("lv2:minorVersion " + version[1] + " ;") && turtle.contains ("lv2:microVersion " + version[2] + " ;")) << turtle;
}

// A dummy JACK server under a name of its own, so tests running at the same
// time never meet; clients find it through the environment.
class JackServer
{
public:
    explicit JackServer (const juce::File& scratchFolder) :
        scratch (scratchFolder),
        name ("dunmere-test-" + juce::String (getpid()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())),
        environment (makeEnvironment (name)),
        server ({ "jackd", "--no-realtime", "--name", name, "-d", "dummy", "-r", juce::String ((int)hostSampleRate), "-p", juce::String (hostBlockSize) },
                environment,
                scratch.getChildFile ("jackd.log"))
    {
    }

    // A client may fail to join a server that is still starting, and two
    // servers starting at the same moment can refuse each other's first
    // clients, so the wait is asked again until the server answers.
    bool waitUntilReady()
    {
        if (!server.started())
            return false;
        for (int waited = 0; waited < startupWaitMs; waited += readyRetryMs)
        {
            if (run ({ "jack_wait", "--wait", "--timeout", "2" }).exitCode == 0)
                return true;
            juce::Thread::sleep (readyRetryMs);
        }
        return false;
    }

    bool waitForPort (const juce::String& port)
    {
        for (int waited = 0; waited < startupWaitMs; waited += 100)
        {
            if (juce::StringArray::fromLines (run ({ "jack_lsp" }).output).contains (port))
                return true;
            juce::Thread::sleep (100);
        }
        return false;
    }

    ProgramResult run (const juce::StringArray& command) { return runWithEnvironment (command, environment, scratch); }

    // Records the two outputs of a client for whole seconds; the peak of each channel.
    std::vector<float> recordPeaks (const juce::String& client, int seconds)
    {
        const auto file = scratch.getNonexistentChildFile ("recording", ".wav", false);
        const auto recorded =
            run ({ "jack_rec", "-f", file.getFullPathName(), "-d", juce::String (seconds), client + ":audio_out_1", client + ":audio_out_2" });
        juce::AudioBuffer<float> samples;
        double rate = 0.0;
        if (recorded.exitCode != 0 || !readWavFile (file, samples, rate) || samples.getNumSamples() < seconds * (int)hostSampleRate)
            return {};
        std::vector<float> peaks;
        for (int c = 0; c < samples.getNumChannels(); ++c)
            peaks.push_back (samples.getMagnitude (c, 0, samples.getNumSamples()));
        return peaks;
    }

    const juce::StringPairArray& clientEnvironment() const { return environment; }
    juce::String log() const { return server.logText(); }

private:
    static juce::StringPairArray makeEnvironment (const juce::String& serverName)
    {
        auto environment = lv2Environment();
        environment.set ("JACK_DEFAULT_SERVER", serverName);
        environment.set ("JACK_NO_START_SERVER", "1");
        return environment;
    }

    juce::File scratch;
    juce::String name;
    juce::StringPairArray environment;
    BackgroundProcess server;
};

TEST (Jalv, TurnsMidiFromJackIntoAudioAndIsSilentWithout)
{
    ScratchFolder scratch;
    JackServer jack (scratch.folder);
    ASSERT_TRUE (jack.waitUntilReady()) << jack.log();

    BackgroundProcess jalv ({ "jalv", "-x", "-n", jalvClient, lv2PluginUri }, jack.clientEnvironment(), scratch.folder.getChildFile ("jalv.log"));
    ASSERT_TRUE (jack.waitForPort (juce::String (jalvClient) + ":audio_out_2")) << jalv.logText() << jack.log();

    for (const auto peak : jack.recordPeaks (jalvClient, 1))
        EXPECT_LT (peak, silenceLevel) << "sound before any MIDI";

    // Two notes in a half-second loop: E3 held for a quarter second, then B3.
    BackgroundProcess sequencer ({ "jack_midiseq", sequencerClient, "24000", "0", "52", "12000", "12000", "59", "8000" },
                                 jack.clientEnvironment(),
                                 scratch.folder.getChildFile ("sequencer.log"));
    ASSERT_TRUE (jack.waitForPort (juce::String (sequencerClient) + ":out")) << sequencer.logText();
    const auto connected = jack.run ({ "jack_connect", juce::String (sequencerClient) + ":out", juce::String (jalvClient) + ":in" });
    ASSERT_EQ (connected.exitCode, 0) << connected.output;

    const auto peaks = jack.recordPeaks (jalvClient, 2);
    ASSERT_EQ (peaks.size(), 2u) << jack.log();
    for (const auto peak : peaks)
        EXPECT_GT (peak, audibleLevel);

    EXPECT_EQ (sequencer.stop(), 0);
    EXPECT_EQ (jalv.stop(), 0) << jalv.logText();
}

// jalv finds the presets through lilv: the factory presets, each with its
// label, and choosing one by its URI is no error.
TEST (Jalv, ListsTheFactoryPresetsWithTheirLabelsAndLoadsOne)
{
    ScratchFolder scratch;
    JackServer jack (scratch.folder);
    ASSERT_TRUE (jack.waitUntilReady()) << jack.log();

    // Line-buffered, so that each answer reaches the log as it is printed.
    BackgroundProcess jalv (
        { "stdbuf", "-oL", "jalv", "-x", "-n", jalvClient, lv2PluginUri }, jack.clientEnvironment(), scratch.folder.getChildFile ("jalv.log"));
    ASSERT_TRUE (jack.waitForPort (juce::String (jalvClient) + ":audio_out_2")) << jalv.logText() << jack.log();

    ASSERT_TRUE (jalv.type ("presets\n"));
    // jalv prints "URI (label)" per preset, in no set order.
    const auto presetPrefix = juce::String (lv2PluginUri) + ":preset";
    juce::StringArray labels;
    for (int waited = 0; waited < startupWaitMs && labels.size() < minimumFactoryPresets; waited += 100)
    {
        juce::Thread::sleep (100);
        labels.clear();
        for (const auto& line : juce::StringArray::fromLines (jalv.logText()))
            if (const auto at = line.indexOf (presetPrefix); at >= 0)
                labels.add (line.fromFirstOccurrenceOf (" (", false, false).upToLastOccurrenceOf (")", false, false));
    }

    EXPECT_GE (labels.size(), minimumFactoryPresets) << jalv.logText();
    EXPECT_TRUE (labels.contains ("Clean Bridge")) << "the first preset is the default sound";
    labels.removeEmptyStrings();
    labels.removeDuplicates (false);
    EXPECT_GE (labels.size(), minimumFactoryPresets) << "a label is empty or two presets share one";

    ASSERT_TRUE (jalv.type (juce::String ("preset ") + lv2PluginUri + ":preset14\n"));
    juce::Thread::sleep (500);
    EXPECT_FALSE (jalv.logText().containsIgnoreCase ("error")) << jalv.logText();
    EXPECT_EQ (jalv.stop(), 0) << jalv.logText();
}

// jalv's GTK front end embeds the plug-in's editor in a window titled with
// the plug-in's name; closing jalv takes the editor down with it.
TEST (Jalv, ShowsTheEditorInItsWindowAndClosesIt)
{
    tolerateXErrors();
    ScratchFolder scratch;
    JackServer jack (scratch.folder);
    ASSERT_TRUE (jack.waitUntilReady()) << jack.log();

    BackgroundProcess jalv ({ "jalv.gtk3", "-s", "-x", "-n", jalvClient, lv2PluginUri }, jack.clientEnvironment(), scratch.folder.getChildFile ("jalv.log"));

    std::optional<ScreenArea> window;
    int colours = 0;
    for (int waited = 0; waited < startupWaitMs && colours < 100; waited += 100)
    {
        juce::Thread::sleep (100);
        window = findViewableWindowNamed (pluginName);
        colours = window ? distinctColoursOnScreen (window->x, window->y, window->width, window->height) : 0;
    }
    ASSERT_TRUE (window.has_value()) << jalv.logText();
    EXPECT_GE (window->width, 1100);
    EXPECT_GE (window->height, 1000);
    EXPECT_GE (colours, 100) << "the editor's window shows no picture";

    EXPECT_EQ (jalv.stop(), 0) << jalv.logText();
    EXPECT_FALSE (findViewableWindowNamed (pluginName).has_value());
}
} // namespace
} // namespace dunmere
