// The built VST3 and LV2 plug-ins, each loaded from disk by JUCE's own
// plug-in hosting: what they report, how they sound next to the offline
// renderer, their saved state, their editor and their sample library.
#include "../support/ExpectedParameters.h"
#include "PluginHostSupport.h"
#include "ScreenPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace dunmere
{
namespace
{
constexpr float exactRenderTolerance = 1.0e-6f;
constexpr float audibleLevel = 0.01f;
constexpr int messageWaitMs = 5000;

// What a host shows as a parameter's states: a switch's two are "Off" and "On".
std::vector<const char*> hostedChoices (const ExpectedParameter& parameter)
{
    if (parameter.kind == ExpectedKind::toggle)
        return { "Off", "On" };
    return parameter.choices;
}

float normalised (const ExpectedParameter& parameter, float raw) { return (raw - parameter.start) / (parameter.end - parameter.start); }

const ExpectedParameter& expected (const char* id)
{
    for (const auto& parameter : expectedParameters())
        if (juce::String (parameter.id) == id)
            return parameter;
    throw std::logic_error ("no such parameter");
}

// The ID a host sees for one of the instrument's parameters. VST3 carries
// numbers, derived by the wrapper from the text ID (the Studio One
// compatible form, the wrapper's default); JUCE's LV2 hosting names a
// parameter by the URI the plug-in's Turtle gives it.
juce::String hostedId (const BuiltPlugin& plugin, const char* id)
{
    if (juce::String (plugin.formatName) == "VST3")
        return juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));
    return "des:" + juce::String (lv2PluginUri) + ":" + id;
}

juce::HostedAudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const BuiltPlugin& plugin, const char* id)
{
    const auto wanted = hostedId (plugin, id);
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == wanted)
            return hosted;
    return nullptr;
}

// A phrase that goes through most of what MIDI can do to the instrument:
// pickup and articulation keyswitches, a chord whose notes share a sample,
// the pitch wheel, a pick scrape, note-offs and all-notes-off.
juce::MidiMessageSequence phrase()
{
    juce::MidiMessageSequence s;
    const auto add = [&s] (double seconds, juce::MidiMessage message) { s.addEvent (message, seconds); };
    add (0.00, juce::MidiMessage::noteOn (1, 14, (juce::uint8)100)); // Neck pickup
    add (0.05, juce::MidiMessage::noteOn (1, 52, (juce::uint8)100));
    add (0.30, juce::MidiMessage::noteOn (1, 59, (juce::uint8)90));
    add (0.30, juce::MidiMessage::noteOn (1, 64, (juce::uint8)80));
    add (0.60, juce::MidiMessage::pitchWheel (1, 12288));
    add (0.90, juce::MidiMessage::pitchWheel (1, 8192));
    add (1.00, juce::MidiMessage::noteOn (1, 25, (juce::uint8)100)); // Palm Mute
    add (1.05, juce::MidiMessage::noteOn (1, 45, (juce::uint8)110));
    add (1.30, juce::MidiMessage::noteOff (1, 52));
    add (1.30, juce::MidiMessage::noteOff (1, 59));
    add (1.30, juce::MidiMessage::noteOff (1, 64));
    add (1.50, juce::MidiMessage::noteOn (1, 12, (juce::uint8)100)); // Bridge pickup
    add (1.50, juce::MidiMessage::noteOn (1, 24, (juce::uint8)100)); // Sustain
    add (1.55, juce::MidiMessage::noteOn (1, 67, (juce::uint8)100));
    add (1.60, juce::MidiMessage::noteOn (1, 18, (juce::uint8)100)); // short pick scrape
    add (2.00, juce::MidiMessage::noteOff (1, 45));
    add (2.00, juce::MidiMessage::noteOff (1, 67));
    add (2.50, juce::MidiMessage::allNotesOff (1));
    return s;
}

juce::File writeMidi (const juce::File& folder, const juce::MidiMessageSequence& sequence)
{
    const auto file = folder.getChildFile ("phrase.mid");
    const auto bytes = writeMidiFile (sequence);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// dunmere-render's output for a MIDI file, with the given extra arguments.
bool renderOffline (
    const juce::String& tool, const juce::File& midi, const juce::File& wav, const juce::StringArray& extraArguments, juce::AudioBuffer<float>& samples)
{
    juce::StringArray command { tool, midi.getFullPathName(), wav.getFullPathName() };
    command.addArray (extraArguments);
    const auto run = runProgram (command);
    double rate = 0.0;
    return run.exitCode == 0 && readWavFile (wav, samples, rate) && juce::exactlyEqual (rate, hostSampleRate);
}

float peakOf (const juce::AudioBuffer<float>& samples) { return samples.getMagnitude (0, samples.getNumSamples()); }

// Processes empty blocks and runs the message loop until the condition holds:
// an LV2 plug-in reports parameter changes through its output port, which
// only moves while it processes.
bool waitUntil (juce::AudioPluginInstance& instance, const std::function<bool()>& condition)
{
    juce::AudioBuffer<float> block (instance.getTotalNumOutputChannels(), hostBlockSize);
    juce::MidiBuffer midi;
    for (auto waited = 0; waited < messageWaitMs; waited += 10)
    {
        if (condition())
            return true;
        instance.processBlock (block, midi);
        pumpMessages (10);
    }
    return condition();
}

class HostedPluginTest : public ::testing::TestWithParam<BuiltPlugin>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = host.load (GetParam(), error);
        ASSERT_NE (instance, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadAnother()
    {
        juce::String error;
        auto another = host.load (GetParam(), error);
        EXPECT_NE (another, nullptr) << error;
        return another;
    }

    void setRaw (juce::AudioPluginInstance& target, const char* id, float raw)
    {
        auto* parameter = findParameter (target, GetParam(), id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised (expected (id), raw));
    }

    bool isVst3() const { return juce::String (GetParam().formatName) == "VST3"; }

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    ScratchFolder scratch;
};

TEST_P (HostedPluginTest, ReportsTheInstrumentsNameMidiAndBuses)
{
    const auto description = instance->getPluginDescription();
    EXPECT_EQ (instance->getName(), pluginName);
    EXPECT_EQ (description.name, pluginName);
    EXPECT_EQ (description.manufacturerName, dunmere::identity::companyName);
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_TRUE (instance->hasEditor());

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    const auto* output = instance->getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
}

TEST_P (HostedPluginTest, ListsTheParametersWithTheirRangesDefaultsAndChoices)
{
    for (const auto& wanted : expectedParameters())
    {
        SCOPED_TRACE (wanted.id);
        auto* parameter = findParameter (*instance, GetParam(), wanted.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), wanted.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_NEAR (parameter->getDefaultValue(), normalised (wanted, wanted.defaultValue), 1.0e-6f);

        const auto choices = hostedChoices (wanted);
        if (choices.empty())
        {
            EXPECT_FALSE (parameter->isDiscrete());
            EXPECT_FLOAT_EQ (parameter->getText (0.0f, 100).getFloatValue(), wanted.start);
            EXPECT_FLOAT_EQ (parameter->getText (1.0f, 100).getFloatValue(), wanted.end);
            EXPECT_FLOAT_EQ (parameter->getText (parameter->getDefaultValue(), 100).getFloatValue(), wanted.defaultValue);
            continue;
        }

        EXPECT_TRUE (parameter->isDiscrete());
        const auto count = (int)choices.size();
        EXPECT_EQ (parameter->getNumSteps(), count);
        for (int index = 0; index < count; ++index)
            EXPECT_EQ (parameter->getText ((float)index / (float)(count - 1), 100), choices[(size_t)index]) << "choice " << index;
    }

    // Beside the instrument's own, only what the format wrapper adds: a bypass switch,
    // and for VST3 the program list (the factory presets) and the stand-ins
    // through which MIDI controllers and the pitch wheel reach the
    // instrument, which no host may automate.
    int ours = 0, programLists = 0;
    for (auto* parameter : instance->getParameters())
    {
        if (parameter == instance->getBypassParameter())
            continue;
        if (parameter->getName (100) == "Program")
        {
            ++programLists;
            continue;
        }
        if (parameter->isAutomatable())
            ++ours;
        else
            EXPECT_TRUE (isVst3() && parameter->getName (100).startsWith ("MIDI CC")) << parameter->getName (100);
    }
    EXPECT_EQ (ours, (int)expectedParameters().size());
    EXPECT_EQ (programLists, isVst3() ? 1 : 0);
}

TEST_P (HostedPluginTest, PlaysAMidiFileExactlyAsTheOfflineRenderer)
{
    const auto midi = writeMidi (scratch.folder, phrase());
    juce::AudioBuffer<float> offline;
    ASSERT_TRUE (renderOffline (DUNMERE_RENDER_TOOL, midi, scratch.folder.getChildFile ("offline.wav"), {}, offline));

    const auto hosted = renderThroughPlugin (*instance, readMidiFile (midi, hostSampleRate, renderTailSeconds));

    EXPECT_GT (peakOf (offline), audibleLevel);
    EXPECT_LE (largestDifference (hosted, offline), exactRenderTolerance);
}

TEST_P (HostedPluginTest, RestoresInAnotherInstanceTheStateSavedInOne)
{
    setRaw (*instance, "pickup", 1.0f);
    setRaw (*instance, "bridge_tone", 3.5f);
    setRaw (*instance, "output", -6.0f);
    setRaw (*instance, "auto_sustain", 1.0f);
    setRaw (*instance, "pitch_bend_range", 5.0f);

    // A keyswitch changes the articulation on the audio thread; the plug-in
    // then tells the host, and the saved state holds the new choice.
    instance->prepareToPlay (hostSampleRate, hostBlockSize);
    juce::AudioBuffer<float> block (2, hostBlockSize);
    juce::MidiBuffer keyswitch;
    keyswitch.addEvent (juce::MidiMessage::noteOn (1, 26, (juce::uint8)100), 0); // Dead Note
    instance->processBlock (block, keyswitch);
    auto* articulation = findParameter (*instance, GetParam(), "articulation");
    const auto deadNote = normalised (expected ("articulation"), 2.0f);
    EXPECT_TRUE (waitUntil (*instance, [&] { return std::abs (articulation->getValue() - deadNote) < 1.0e-6f; })) << articulation->getValue();
    instance->releaseResources();

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    auto restored = loadAnother();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int)state.getSize());
    restored->prepareToPlay (hostSampleRate, hostBlockSize);
    const auto matchesTheSaved = [&] (const ExpectedParameter& parameter)
    {
        return std::abs (findParameter (*restored, GetParam(), parameter.id)->getValue() - findParameter (*instance, GetParam(), parameter.id)->getValue()) <
               1.0e-6f;
    };
    waitUntil (*restored, [&] { return std::all_of (expectedParameters().begin(), expectedParameters().end(), matchesTheSaved); });
    restored->releaseResources();

    for (const auto& parameter : expectedParameters())
        EXPECT_TRUE (matchesTheSaved (parameter)) << parameter.id;
    EXPECT_NEAR (findParameter (*restored, GetParam(), "articulation")->getValue(), deadNote, 1.0e-6f);

    // The restored instance plays like one given the same settings directly.
    auto configured = loadAnother();
    ASSERT_NE (configured, nullptr);
    setRaw (*configured, "pickup", 1.0f);
    setRaw (*configured, "articulation", 2.0f);
    setRaw (*configured, "bridge_tone", 3.5f);
    setRaw (*configured, "output", -6.0f);
    setRaw (*configured, "auto_sustain", 1.0f);
    setRaw (*configured, "pitch_bend_range", 5.0f);

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8)100), 0.0);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 10000), 0.2);
    notes.addEvent (juce::MidiMessage::noteOff (1, 55), 0.4);
    const auto part = readMidiFile (writeMidi (scratch.folder, notes), hostSampleRate, 0.5);
    const auto fromState = renderThroughPlugin (*restored, part);
    const auto fromSettings = renderThroughPlugin (*configured, part);
    EXPECT_GT (peakOf (fromState), audibleLevel);
    EXPECT_LE (largestDifference (fromState, fromSettings), exactRenderTolerance);
}

// The sample library is searched from the plug-in binary's own folder, by
// the rules the standalone program applies to its executable's.
TEST_P (HostedPluginTest, FindsTheSampleLibraryFromItsOwnBinarysFolder)
{
    const auto library = scratch.folder.getChildFile ("library");
    ASSERT_TRUE (library.createDirectory());
    for (int layer = 0; layer < 4; ++layer)
    {
        juce::AudioBuffer<float> recording (1, 24000);
        for (int i = 0; i < recording.getNumSamples(); ++i)
            recording.setSample (0, i, 0.5f * std::sin (0.05f * (float)i) * std::exp (-(float)i / 8000.0f));
        const auto file = library.getChildFile ("sustain_n67_v" + juce::String (layer) + "_rr0.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), hostSampleRate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (recording, 0, recording.getNumSamples()));
    }

    const auto pointAtLibrary = [&library] (const juce::File& folder)
    { return folder.getChildFile ("SampleLibraryPath.txt").replaceWithText (library.getFullPathName()); };

    const auto toolFolder = scratch.folder.getChildFile ("tool");
    const auto tool = toolFolder.getChildFile ("dunmere-render");
    ASSERT_TRUE (toolFolder.createDirectory() && juce::File (DUNMERE_RENDER_TOOL).copyFileTo (tool) && tool.setExecutePermission (true));
    ASSERT_TRUE (pointAtLibrary (toolFolder));

    const auto bundle = scratch.folder.getChildFile (juce::File (GetParam().path).getFileName());
    ASSERT_TRUE (juce::File (GetParam().path).copyDirectoryTo (bundle));
    const auto binaries = bundle.findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (binaries.size(), 1);
    // Where scripts/install-plugins.sh writes it: the VST3 bundle's Resources
    // folder (beside the binary's folder), and beside the LV2 binary.
    const auto binaryFolder = binaries.getFirst().getParentDirectory();
    const auto pathFileFolder = isVst3() ? binaryFolder.getSiblingFile ("Resources") : binaryFolder;
    ASSERT_TRUE (pathFileFolder.createDirectory().wasOk() && pointAtLibrary (pathFileFolder));

    juce::MidiMessageSequence note;
    note.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8)100), 0.1);
    note.addEvent (juce::MidiMessage::noteOff (1, 67), 0.3);
    const auto midi = writeMidi (scratch.folder, note);
    const juce::StringArray autoSustainOn { "--set", "auto_sustain=1" };
    juce::AudioBuffer<float> fromRecording, fromStrings;
    ASSERT_TRUE (renderOffline (tool.getFullPathName(), midi, scratch.folder.getChildFile ("recording.wav"), autoSustainOn, fromRecording));
    ASSERT_TRUE (renderOffline (DUNMERE_RENDER_TOOL, midi, scratch.folder.getChildFile ("strings.wav"), autoSustainOn, fromStrings));
    ASSERT_GT (largestDifference (fromRecording, fromStrings), audibleLevel) << "the copied renderer did not play the recording";

    PluginHost copyHost;
    juce::String error;
    auto copied = copyHost.loadFrom (GetParam(), bundle.getFullPathName(), error);
    ASSERT_NE (copied, nullptr) << error;
    setRaw (*copied, "auto_sustain", 1.0f);
    const auto hosted = renderThroughPlugin (*copied, readMidiFile (midi, hostSampleRate, renderTailSeconds));
    EXPECT_LE (largestDifference (hosted, fromRecording), exactRenderTolerance);
}

juce::AudioProcessor::BusesLayout layoutWithOutput (const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (output);
    return layout;
}

// A four-character code as a number, first character in the highest byte.
constexpr juce::uint32 fourCharacterCode (const char* code)
{
    return (juce::uint32 (juce::uint8 (code[0])) << 24) | (juce::uint32 (juce::uint8 (code[1])) << 16) | (juce::uint32 (juce::uint8 (code[2])) << 8) |
           juce::uint32 (juce::uint8 (code[3]));
}
static_assert (fourCharacterCode ("Orvl") == 0x4f72766c);

// A VST3 class ID as the build's manifest writes it, made from the maker
// code and the plug-in code alone.
juce::String classIdFromTheCodes (juce::VST3ClientExtensions::InterfaceType type)
{
    constexpr juce::uint32 makerCode = fourCharacterCode (dunmere::identity::manufacturerCode);
    constexpr juce::uint32 pluginCode = fourCharacterCode (dunmere::identity::pluginCode);
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (makerCode, pluginCode, type);
    return juce::String::toHexString (id.data(), (int)id.size(), 0).toUpperCase();
}

// VST3 carries what LV2 has no place for: the version in the plug-in's
// factory, the tail, and bus layouts negotiated with the plug-in. Hosts file
// it under class IDs that must never change.
TEST (HostedVst3, ReportsVersionTailAndTheLayoutsItAccepts)
{
    PluginHost host;
    juce::String error;
    auto instance = host.load (builtVst3, error);
    ASSERT_NE (instance, nullptr) << error;

    EXPECT_EQ (instance->getPluginDescription().version, pluginVersion);

    const auto manifest = juce::File (builtVst3.path).getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString();
    using Interface = juce::VST3ClientExtensions::InterfaceType;
    for (const auto type : { Interface::component, Interface::controller })
        EXPECT_TRUE (manifest.contains ("\"CID\": \"" + classIdFromTheCodes (type) + "\"")) << manifest;

    instance->prepareToPlay (hostSampleRate, hostBlockSize);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 45.0);
    instance->releaseResources();

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::mono())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::quadraphonic())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::create5point1())));

    ASSERT_TRUE (instance->setBusesLayout (layoutWithOutput (juce::AudioChannelSet::mono())));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);
}

// An LV2 plug-in's channels are the audio ports its Turtle declares, so the
// LV2 build offers the default stereo layout only.
TEST (HostedLv2, OffersTheStereoLayoutItsPortsDeclare)
{
    PluginHost host;
    juce::String error;
    auto instance = host.load (builtLv2, error);
    ASSERT_NE (instance, nullptr) << error;

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::mono())));
}

// The editor is the plug-in's own window, embedded in the host's. JUCE's
// LV2 hosting on Linux is not reliable enough here (its embedding window
// sometimes stays at 1 x 1 pixel, and it can run a resize callback after its
// component is gone), so the LV2 editor is opened and closed in jalv instead.
TEST (HostedVst3, OpensAndClosesItsEditorInAHostWindow)
{
    tolerateXErrors();
    PluginHost host;
    juce::String error;
    auto instance = host.load (builtVst3, error);
    ASSERT_NE (instance, nullptr) << error;

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening == 0 ? "first opening" : "second opening");
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1100);
        EXPECT_EQ (editor->getHeight(), 1000);

        juce::DocumentWindow window ("Host", juce::Colours::black, 0, true);
        window.setTitleBarHeight (0);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        const auto hostWindow = (unsigned long)(juce::pointer_sized_uint)window.getPeer()->getNativeHandle();
        const auto area = editor->getScreenBounds();
        const auto showsThePluginsWindow = [&] { return holdsForeignWindowOfSize (hostWindow, area.getWidth(), area.getHeight()); };
        const auto showsAPicture = [&] { return distinctColoursOnScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight()) >= 100; };

        for (int waited = 0; waited < messageWaitMs && !(showsThePluginsWindow() && showsAPicture()); waited += 50)
            pumpMessages (50);
        EXPECT_TRUE (showsThePluginsWindow());
        EXPECT_TRUE (showsAPicture()) << "the editor's area shows no picture";

        window.clearContentComponent();
        editor.reset();
        pumpMessages (100);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        EXPECT_FALSE (showsThePluginsWindow());
    }
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          HostedPluginTest,
                          ::testing::Values (builtVst3, builtLv2),
                          [] (const auto& test) { return std::string (test.param.formatName); });
} // namespace
} // namespace dunmere
