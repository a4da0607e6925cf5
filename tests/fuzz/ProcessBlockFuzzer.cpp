// The block callback under any MIDI: the input is a script (ProcessBlockScript.h)
// of blocks of 0 to 4096 samples carrying 1-3 byte events at positions in and
// around the block, parameter writes between blocks (in range or any float),
// on-screen keyboard presses and the message thread's write-back. A small
// sample library is in reach, so notes in the reference setting start
// recordings.
#include "FuzzSupport.h"
#include "ProcessBlockScript.h"
#include "processor/ParameterIds.h"
#include "samples/WavFixtures.h"

namespace dunmere
{
namespace
{
// The audio of one input is capped so that inputs stay quick; the script may
// spend it on many small blocks or a few large ones.
constexpr long maxScriptSamples = 4096;
// Only at this rate is the 45 s voice-ending render cheap enough to run.
constexpr double tailRate = 8000.0;

const char* const parameterIds[script::parameterCount] { ParameterIds::pickup,     ParameterIds::articulation, ParameterIds::bridgeVolume,
                                                         ParameterIds::bridgeTone, ParameterIds::neckVolume,   ParameterIds::neckTone,
                                                         ParameterIds::output,     ParameterIds::autoSustain,  ParameterIds::pitchBendRange };

// Recordings for a few notes: full-scale square waves (the layer's loudest
// possible sound), one at a rate other than the host's, and one stereo file
// that must be refused.
class SampleLibraryFixture
{
public:
    SampleLibraryFixture()
    {
        const auto library = executableFolder().getChildFile ("SampleLibrary");
        for (int note : { 40, 47, 52, 57, 64, 69 })
            write (library.getChildFile ("sustain_n" + juce::String (note) + "_v0_rr0.wav"), wavfixtures::mono24 (squareWave (600)));
        write (library.getChildFile ("vibrato_n64_v3_rr2.wav"), wavfixtures::mono24 (squareWave (300), 8000));
        write (library.getChildFile ("palm_mute_n45_v1_rr0.wav"), wavfixtures::mono24 ({ -8388608, 8388607 }));
        write (library.getChildFile ("sustain_n45_v0_rr0.wav"),
               wavfixtures::riffWave ({ wavfixtures::chunk ("fmt ", wavfixtures::fmtBody ({ 1, 2, 44100, 24 })),
                                        wavfixtures::chunk ("data", wavfixtures::samples24 ({ 1, 2, 3, 4 })) }));
    }

    juce::File executableFolder() const { return folder.child ("bin"); }

private:
    static std::vector<std::int32_t> squareWave (int frames)
    {
        std::vector<std::int32_t> values;
        for (int i = 0; i < frames; ++i)
            values.push_back ((i / 8) % 2 == 0 ? 8388607 : -8388608);
        return values;
    }

    static void write (const juce::File& file, const wavfixtures::Bytes& bytes)
    {
        if (!wavfixtures::writeFile (file, bytes))
            fuzz::fail ("cannot write the sample library fixture %s", file.getFullPathName().toRawUTF8());
    }

    wavfixtures::TemporaryFolder folder;
};

SampleLibraryFixture& sampleLibrary()
{
    static SampleLibraryFixture fixture;
    return fixture;
}

void writeParameter (DunmereAudioProcessor& processor, script::ScriptReader& in)
{
    auto* parameter = processor.parameters.getParameter (parameterIds[in.byte() % script::parameterCount]);
    const auto inRange = in.byte() % 2 == 0;
    const auto value = inRange ? (float)in.word() / 65535.0f : in.rawFloat();
    parameter->setValueNotifyingHost (value);
}

void pressKey (DunmereAudioProcessor& processor, script::ScriptReader& in)
{
    const auto channel = 1 + in.byte() % 16;
    const auto note = in.byte() % 128;
    const auto velocity = in.byte();
    if (velocity == 0)
        processor.keyboardState.noteOff (channel, note, 0.0f);
    else
        processor.keyboardState.noteOn (channel, note, (float)(velocity % 128) / 127.0f);
}

void runMessageThread (DunmereAudioProcessor& processor, script::ScriptReader& in)
{
    const auto choice = in.byte();
    if (choice % 2 == 0)
        processor.writeBackKeyswitchChoices();
    else
        processor.selectArticulation ((choice >> 1) % script::articulationGridSpan - 1);
}

// A host hands over a buffer that holds anything; the processor must
// overwrite all of it.
void fillWithGarbage (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), std::numeric_limits<float>::quiet_NaN(), buffer.getNumSamples());
}

long renderBlock (DunmereAudioProcessor& processor, script::ScriptReader& in, juce::AudioBuffer<float>& buffer, long samplesLeft)
{
    const auto size = (int)std::min<long> (in.word() % (script::maxBlockSize + 1), samplesLeft);
    const auto eventCount = in.byte() % (script::maxEventsPerBlock + 1);

    juce::MidiBuffer midi;
    for (int e = 0; e < eventCount && !in.exhausted(); ++e)
    {
        const auto bytes = in.bytes (1 + in.byte() % script::maxEventBytes);
        const auto position = script::foldPosition (in.word(), size);
        if (!bytes.empty())
            midi.addEvent (bytes.data(), (int)bytes.size(), position);
    }

    buffer.setSize (buffer.getNumChannels(), size, false, false, true);
    fillWithGarbage (buffer);
    processor.processBlock (buffer, midi);
    fuzz::checkBuffer (buffer, "script block");
    return size;
}

// Every string voice's note clock runs with the audio: it can never show
// more time than the script has rendered.
void checkNoteClocks (const DunmereAudioProcessor& processor, double renderedSeconds)
{
    for (const auto& voice : processor.strings().voices)
        if (voice.note.active && !(voice.note.time >= 0.0f && (double)voice.note.time <= renderedSeconds + 0.001))
            fuzz::fail ("string %d shows a note time of %g s after %g s of audio", voice.stringIndex, (double)voice.note.time, renderedSeconds);
}

int initialiseFuzzer()
{
    fuzz::initialiseJuce();
    sampleLibrary();
    return 0;
}

int fuzzOneInput (const std::uint8_t* data, std::size_t size)
{
    script::ScriptReader in (data, size);
    const auto rate = script::sampleRates[in.byte() % script::rateCount];
    const auto channels = in.byte() % 2 == 1 ? 1 : 2;
    const auto preparedBlockSize = 1 + in.word() % script::maxBlockSize;

    auto processor = fuzz::preparedProcessor (rate, preparedBlockSize, channels);
    processor->setSampleLibrarySearchFolder (sampleLibrary().executableFolder());

    juce::AudioBuffer<float> buffer (channels, script::maxBlockSize);
    long rendered = 0;

    while (!in.exhausted() && rendered < maxScriptSamples)
    {
        switch (in.byte() % script::opCount)
        {
        case script::block:
            rendered += renderBlock (*processor, in, buffer, maxScriptSamples - rendered);
            break;
        case script::parameter:
            writeParameter (*processor, in);
            break;
        case script::keyboard:
            pressKey (*processor, in);
            break;
        default:
            runMessageThread (*processor, in);
            break;
        }
    }

    checkNoteClocks (*processor, (double)rendered / rate);

    if (juce::exactlyEqual (rate, tailRate) && fuzz::anythingSounds (*processor) && fuzz::tailBudget().allowsAnother())
        fuzz::tailBudget().spend ([&] { fuzz::renderUntilEveryVoiceEnds (*processor, rate, channels); });

    processor.reset();
    fuzz::dispatchMessages();
    fuzz::afterRun (data, size);
    return 0;
}
} // namespace
} // namespace dunmere

extern "C" int LLVMFuzzerInitialize (int*, char***) { return dunmere::initialiseFuzzer(); }

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) { return dunmere::fuzzOneInput (data, size); }
