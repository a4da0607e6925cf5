#include "processor/rig/Cabinet.h"

#include "BinaryData.h"

#include <algorithm>

namespace dunmere
{
namespace
{
struct BuiltInResponse
{
    const char* name;
    const char* data;
    int size;
};

const BuiltInResponse builtIns[Cabinet::builtInCount] {
    { "Tweed 1x12 Open", BinaryData::cab_tweed_1x12_wav, BinaryData::cab_tweed_1x12_wavSize },
    { "British 4x12", BinaryData::cab_british_4x12_wav, BinaryData::cab_british_4x12_wavSize },
    { "British 4x12 Off Axis", BinaryData::cab_british_4x12_off_axis_wav, BinaryData::cab_british_4x12_off_axis_wavSize },
    { "American 2x12 Room", BinaryData::cab_american_2x12_room_wav, BinaryData::cab_american_2x12_room_wavSize },
};

constexpr double builtInRate = 48000.0;
// The convolution transforms a whole partition of this many samples for
// every call, however short: runs longer than this are fed in pieces of it,
// which costs less than transforming longer partitions for the usual short runs.
constexpr int convolutionPieceSamples = 64;
constexpr int builtInDataOffset = 44; // the canonical header the asset tool writes
} // namespace

const char* Cabinet::builtInName (int index) { return builtIns[std::clamp (index, 0, builtInCount - 1)].name; }

Cabinet::Cabinet() :
    convolution (queue)
{
    chooseBuiltIn (0);
}

Cabinet::~Cabinet()
{
    delete waiting.exchange (nullptr);
    delete passedOn.exchange (nullptr);
}

void Cabinet::prepare (double sampleRate, int largestRun)
{
    running = false;
    if (auto* choice = waiting.exchange (nullptr))
    {
        passOn (*choice);
        delete choice;
    }
    convolution.prepare ({ sampleRate, (juce::uint32)std::min (largestRun, convolutionPieceSamples), 2 });
}

void Cabinet::reset()
{
    running = false;
    convolution.reset();
}

void Cabinet::chooseBuiltIn (int index)
{
    const auto clamped = std::clamp (index, 0, builtInCount - 1);
    responseLength = (double)(builtIns[clamped].size - builtInDataOffset) / 2.0 / builtInRate;
    stereoResponse = false;
    auto choice = std::make_unique<Choice>();
    choice->builtInIndex = clamped;
    submit (std::move (choice));
}

void Cabinet::chooseOff()
{
    responseLength = 0.0;
    stereoResponse = false;
    auto choice = std::make_unique<Choice>();
    choice->samples.setSize (1, 1);
    choice->samples.setSample (0, 0, 1.0f);
    choice->sampleRate = builtInRate;
    submit (std::move (choice));
}

juce::Result Cabinet::chooseUserFile (const juce::File& file)
{
    ImpulseResponse response;
    const auto result = readImpulseResponseFile (file, response);
    if (result.failed())
        return result;

    responseLength = (double)response.samples.getNumSamples() / response.sampleRate;
    stereoResponse = response.samples.getNumChannels() == 2;
    auto choice = std::make_unique<Choice>();
    choice->stereo = response.samples.getNumChannels() == 2;
    choice->samples = std::move (response.samples);
    choice->sampleRate = response.sampleRate;
    choice->normalise = true;
    submit (std::move (choice));
    return result;
}

void Cabinet::collectPassedOn() { delete passedOn.exchange (nullptr); }

void Cabinet::submit (std::unique_ptr<Choice> choice)
{
    collectPassedOn();
    if (!running)
    {
        passOn (*choice);
        return;
    }
    delete waiting.exchange (choice.release()); // a choice not yet passed on gives way to this one
}

// Allocates nothing: a built-in response is read where it is embedded, and
// the samples of any other are moved into the convolution's message.
void Cabinet::passOn (Choice& choice)
{
    using Convolution = juce::dsp::Convolution;
    if (choice.builtInIndex >= 0)
    {
        const auto& response = builtIns[choice.builtInIndex];
        convolution.loadImpulseResponse (response.data, (size_t)response.size, Convolution::Stereo::no, Convolution::Trim::no, 0, Convolution::Normalise::no);
        return;
    }
    convolution.loadImpulseResponse (std::move (choice.samples),
                                     choice.sampleRate,
                                     choice.stereo ? Convolution::Stereo::yes : Convolution::Stereo::no,
                                     Convolution::Trim::no,
                                     choice.normalise ? Convolution::Normalise::yes : Convolution::Normalise::no);
}

void Cabinet::process (float* left, float* right, int length)
{
    running = true;
    // One choice at a time: the next waits until the message thread has freed the last.
    if (passedOn.load() == nullptr)
        if (auto* choice = waiting.exchange (nullptr))
        {
            passOn (*choice);
            passedOn.store (choice);
        }

    float* channels[] { left, right };
    const auto stereo = stereoResponse.load();
    juce::dsp::AudioBlock<float> block (channels, stereo ? 2 : 1, (size_t)length);
    for (int start = 0; start < length; start += convolutionPieceSamples)
    {
        auto piece = block.getSubBlock ((size_t)start, (size_t)std::min (convolutionPieceSamples, length - start));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
    if (!stereo)
        std::copy (left, left + length, right);
}
} // namespace dunmere
