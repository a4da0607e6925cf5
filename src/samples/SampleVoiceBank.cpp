#include "SampleVoiceBank.h"
#include "SampleLibrary.h"
#include "engine/Vocabulary.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr int lastPickup = Pickup::count - 1;
constexpr float centredBendSemitones = 1e-6f;
constexpr float fullyOpenControl = 10.0f;
constexpr int layerCount = 4;
constexpr int roundRobinMask = 3;               // four round robins per layer
constexpr double lowestHostSampleRate = 8000.0; // as the pick-scrape player
} // namespace

SampleVoiceBank::SampleVoiceBank() { library.setExecutableFolder (currentExecutableFolder()); }

void SampleVoiceBank::prepare (double newHostSampleRate)
{
    // A rate that is not a finite number above the lowest would stop or never end a voice.
    hostSampleRate = std::isfinite (newHostSampleRate) && newHostSampleRate > lowestHostSampleRate ? newHostSampleRate : lowestHostSampleRate;
    stopAll();
    library.refresh();
    library.startWatching();
}

void SampleVoiceBank::stopSlot (int slot)
{
    voices[(size_t)slot].stop();
    recordings[(size_t)slot] = nullptr;
    library.showPlaying (slot, nullptr);
}

void SampleVoiceBank::stopAll()
{
    for (int slot = 0; slot < slotCount; ++slot)
        stopSlot (slot);

    roundRobinCounters.fill (0);
    announceIndexesInUse();
}

bool SampleVoiceBank::shouldUseSamples (
    bool autoSustain, int pickup, float bendSemitones, float bridgeVolume, float bridgeTone, float neckVolume, float neckTone, int articulation) const
{
    const auto isFullyOpen = [] (float control) { return juce::exactlyEqual (control, fullyOpenControl); };
    const auto controlsFullyOpen = isFullyOpen (bridgeVolume) && isFullyOpen (bridgeTone) && isFullyOpen (neckVolume) && isFullyOpen (neckTone);

    return autoSustain && juce::jlimit (0, lastPickup, pickup) == Pickup::bridge && std::abs (bendSemitones) < centredBendSemitones && controlsFullyOpen &&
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
        if (recordings[(size_t)slot] == nullptr)
            return slot;

    return 0;
}

// The oldest index generation a voice or the bank itself still reads from.
// An index is freed only when it is older than every announcement made after
// it was published, so the bank may hold the index it took until it announces.
void SampleVoiceBank::announceIndexesInUse()
{
    auto oldest = index != nullptr ? index->generation() : 0;
    for (int slot = 0; slot < slotCount; ++slot)
        if (recordings[(size_t)slot] != nullptr)
            oldest = std::min (oldest, generations[(size_t)slot]);
    library.announceOldestInUse (oldest);
}

void SampleVoiceBank::takeLatestIndex()
{
    const auto* latest = library.latestIndex();
    if (latest == index)
        return;

    index = latest;
    announceIndexesInUse();
}

bool SampleVoiceBank::startNote (int note, float velocity, int articulation)
{
    const auto layer = juce::jlimit (0, layerCount - 1, (int)(velocity * (float)layerCount));
    const auto roundRobin = nextRoundRobin (note);

    takeLatestIndex();
    const auto* recording = index != nullptr ? index->recordingFor (note, layer, roundRobin, articulation) : nullptr;
    if (recording == nullptr)
        return false;

    const auto slot = (size_t)targetSlot();
    voices[slot].playFrom (*recording, hostSampleRate);
    recordings[slot] = recording;
    generations[slot] = index->generation();
    library.showPosition ((int)slot, 0);
    library.showPlaying ((int)slot, recording);
    announceIndexesInUse();
    return true;
}

bool SampleVoiceBank::isPlaying() const
{
    return std::any_of (recordings.begin(), recordings.end(), [] (const SampleVoice* r) { return r != nullptr; });
}

float SampleVoiceBank::renderNextSample()
{
    float sum = 0.0f;
    auto anyEnded = false;

    for (int slot = 0; slot < slotCount; ++slot)
    {
        if (recordings[(size_t)slot] == nullptr)
            continue;

        auto& voice = voices[(size_t)slot];
        sum += voice.renderNextSample();
        library.showPosition (slot, (std::uint64_t)voice.position);

        if (voice.hasEnded())
        {
            stopSlot (slot);
            anyEnded = true;
        }
    }

    if (anyEnded)
        announceIndexesInUse();

    return sum;
}

void SampleVoiceBank::setExecutableFolder (const juce::File& folder) { library.setExecutableFolder (folder); }

void SampleVoiceBank::refreshLibrary() { library.refresh(); }

const SampleVoice* SampleVoiceBank::voiceInSlot (int slot) const
{
    if (slot < 0 || slot >= slotCount)
        return nullptr;

    return recordings[(size_t)slot];
}
} // namespace dunmere
