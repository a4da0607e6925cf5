#include "PlayingParameters.h"

#include "engine/Vocabulary.h"

#include <algorithm>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr float fullyOpenControl = 10.0f; // the pickup controls' default

// A host can write a non-number into a parameter, and the framework stores it
// as it is; a pickup control holding one would turn every string into NaN and,
// through the DC blocker's memory, the output for good. It plays at its
// default, fully open, instead.
float playableControl (float rawValue) { return std::isnan (rawValue) ? fullyOpenControl : rawValue; }

int rawIndex (const std::atomic<float>* value, int maxIndex)
{
    const auto v = value != nullptr ? value->load() : 0.0f;
    return std::isfinite (v) ? std::clamp ((int)std::lround (v), 0, maxIndex) : 0;
}
} // namespace

PlayingParameters::PlayingParameters (const Sources& s) :
    sources (s)
{
}

PickupControls PlayingParameters::pickupControls() const
{
    return { playableControl (sources.bridgeVolume->load()),
             playableControl (sources.bridgeTone->load()),
             playableControl (sources.neckVolume->load()),
             playableControl (sources.neckTone->load()) };
}

PickupControls PlayingParameters::pickupControlsAsSet() const
{
    return { sources.bridgeVolume->load(), sources.bridgeTone->load(), sources.neckVolume->load(), sources.neckTone->load() };
}

float PlayingParameters::pitchBendRangeSemitones() const
{
    const auto lastIndex = (int)pitchBendRangesSemitones.size() - 1;
    const auto index =
        sources.pitchBendRangeIndex != nullptr ? std::clamp ((int)std::lround (sources.pitchBendRangeIndex->load()), 0, lastIndex) : defaultPitchBendRangeIndex;
    return (float)pitchBendRangesSemitones[(size_t)index];
}

float PlayingParameters::outputTrimDb() const { return sources.outputTrimDb->load(); }

MidiInputMode::Index PlayingParameters::midiMode() const { return (MidiInputMode::Index)rawIndex (sources.midiModeIndex, MidiInputMode::count - 1); }

Tuning::Index PlayingParameters::tuning() const { return (Tuning::Index)rawIndex (sources.tuningIndex, Tuning::count - 1); }

int PlayingParameters::capo() const { return rawIndex (sources.capoFret, highestCapoFret); }

bool PlayingParameters::strumOn() const { return sources.strumSwitch != nullptr && sources.strumSwitch->load() >= 0.5f; }

float PlayingParameters::strumMilliseconds() const
{
    return sources.strumMilliseconds != nullptr ? sources.strumMilliseconds->load() : defaultStrumMilliseconds;
}

ChordVoicingMode PlayingParameters::voicing() const
{
    return sources.voicingIndex != nullptr && sources.voicingIndex->load() >= 0.5f ? ChordVoicingMode::guitarChord : ChordVoicingMode::asHeld;
}

PlacementMode PlayingParameters::placement() const
{
    return sources.placementIndex != nullptr && sources.placementIndex->load() >= 0.5f ? PlacementMode::guitarist : PlacementMode::noteByNote;
}
} // namespace dunmere
