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
constexpr int builtInDataOffset = 44; // the canonical header the asset tool writes
} // namespace

const char* Cabinet::builtInName (int index) { return builtIns[std::clamp (index, 0, builtInCount - 1)].name; }

Cabinet::Cabinet() :
    convolution (queue)
{
    chooseBuiltIn (0);
}

void Cabinet::prepare (double sampleRate, int largestRun) { convolution.prepare ({ sampleRate, (juce::uint32)largestRun, 2 }); }

void Cabinet::reset() { convolution.reset(); }

void Cabinet::chooseBuiltIn (int index)
{
    const auto& response = builtIns[std::clamp (index, 0, builtInCount - 1)];
    convolution.loadImpulseResponse (
        response.data, (size_t)response.size, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no, 0, juce::dsp::Convolution::Normalise::no);
    responseLength = (double)(response.size - builtInDataOffset) / 2.0 / builtInRate;
    stereoResponse = false;
}

void Cabinet::chooseOff()
{
    juce::AudioBuffer<float> impulse (1, 1);
    impulse.setSample (0, 0, 1.0f);
    convolution.loadImpulseResponse (
        std::move (impulse), builtInRate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    responseLength = 0.0;
    stereoResponse = false;
}

juce::Result Cabinet::chooseUserFile (const juce::File& file)
{
    ImpulseResponse response;
    const auto result = readImpulseResponseFile (file, response);
    if (result.failed())
        return result;

    const auto stereo = response.samples.getNumChannels() == 2 ? juce::dsp::Convolution::Stereo::yes : juce::dsp::Convolution::Stereo::no;
    responseLength = (double)response.samples.getNumSamples() / response.sampleRate;
    stereoResponse = response.samples.getNumChannels() == 2;
    convolution.loadImpulseResponse (
        std::move (response.samples), response.sampleRate, stereo, juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
    return result;
}

void Cabinet::process (float* left, float* right, int length)
{
    float* channels[] { left, right };
    const auto stereo = stereoResponse.load();
    juce::dsp::AudioBlock<float> block (channels, stereo ? 2 : 1, (size_t)length);
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    if (!stereo)
        std::copy (left, left + length, right);
}
} // namespace dunmere
