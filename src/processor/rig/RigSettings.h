#pragma once

namespace dunmere
{
enum class AmpVoicing
{
    tweed,
    british,
    americanClean
};
inline constexpr int ampVoicingCount = 3;

// Every setting of the rig that the audio thread applies, as raw values:
// knobs 0..10, times in milliseconds, mixes and feedback 0..1. The cabinet's
// impulse response is chosen apart from these, off the audio thread.
struct RigSettings
{
    bool driveOn = false;
    float drive = 5.0f;
    float driveTone = 5.0f;
    float driveLevel = 5.0f;

    AmpVoicing voicing = AmpVoicing::americanClean;
    float gain = 4.0f;
    float bass = 5.0f;
    float middle = 5.0f;
    float treble = 6.0f;
    float presence = 4.0f;
    float master = 5.0f;
    bool bright = false;

    bool delayOn = false;
    float delayMs = 380.0f;
    bool delaySync = false;
    float delayBeats = 0.75f; // the synced time: a dotted eighth
    double tempoBpm = 120.0;
    float delayFeedback = 0.3f;
    float delayMix = 0.2f;

    bool reverbOn = true;
    float reverbSize = 0.45f;
    float reverbDamping = 0.5f;
    float reverbMix = 0.15f;
};
} // namespace dunmere
