#include "SampleVoiceBank.h"
#include "SampleLibrary.h"

#include <cmath>

namespace
{
constexpr int bridgePickup = 0;
constexpr int lastPickup = 2;
constexpr float centredBendSemitones = 1e-6f;
constexpr float fullyOpenControl = 10.0f;
constexpr int layerCount = 4;
constexpr int roundRobinMask = 3; // four round robins per layer
} // namespace

void SampleVoiceBank::prepare (double newHostSampleRate)
{
    hostSampleRate = newHostSampleRate;
    stopAll();
}

void SampleVoiceBank::stopAll()
{
    for (auto& voice : voices)
        voice.reset();

    roundRobinCounters.fill (0);
}

bool SampleVoiceBank::shouldUseSamples (
    bool autoSustain, int pickup, float bendSemitones, float bridgeVolume, float bridgeTone, float neckVolume, float neckTone, int articulation) const
{
    const auto isFullyOpen = [] (float control) { return juce::exactlyEqual (control, fullyOpenControl); };
    const auto controlsFullyOpen = isFullyOpen (bridgeVolume) && isFullyOpen (bridgeTone) && isFullyOpen (neckVolume) && isFullyOpen (neckTone);

    return autoSustain && juce::jlimit (0, lastPickup, pickup) == bridgePickup && std::abs (bendSemitones) < centredBendSemitones && controlsFullyOpen &&
           sampleFilePrefix (articulation) != nullptr;
}

// Every attempt counts, successful or not, so a missing file does not hold
// the note on one round robin.
int SampleVoiceBank::nextRoundRobin (int note)
{
    auto& counter = roundRobinCounters[(size_t)juce::jlimit (0, noteCount - 1, note)];
    const auto roundRobin = counter & roundRobinMask;
    ++counter;
    return roundRobin;
}

// The first free slot; with all six sounding, slot 0 gives way.
int SampleVoiceBank::targetSlot() const
{
    for (int slot = 0; slot < slotCount; ++slot)
        if (voices[(size_t)slot] == nullptr)
            return slot;

    return 0;
}

bool SampleVoiceBank::startNote (int note, float velocity, int articulation)
{
    const auto layer = juce::jlimit (0, layerCount - 1, (int)(velocity * (float)layerCount));
    const auto roundRobin = nextRoundRobin (note);

    const auto file = findSampleFile (note, layer, roundRobin, articulation, executableFolder);
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;

    const auto slot = targetSlot();
    auto voice = std::make_unique<SampleVoice>();

    if (!voice->open (file, hostSampleRate))
        return false;

    voices[(size_t)slot] = std::move (voice);
    return true;
}

float SampleVoiceBank::renderNextSample()
{
    float sum = 0.0f;

    for (auto& voice : voices)
    {
        if (voice == nullptr)
            continue;

        sum += voice->renderNextSample();

        if (voice->hasEnded())
            voice.reset();
    }

    return sum;
}

void SampleVoiceBank::setExecutableFolder (const juce::File& folder) { executableFolder = folder; }

const SampleVoice* SampleVoiceBank::voiceInSlot (int slot) const
{
    if (slot < 0 || slot >= slotCount)
        return nullptr;

    return voices[(size_t)slot].get();
}
