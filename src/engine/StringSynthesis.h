#pragma once

// Per-mode laws of the modal string: where its partials lie, how fast they
// decay, and how their level falls off near the Nyquist frequency.

inline constexpr int refreshIntervalSamples = 32;
inline constexpr float modeFrequencyLimit = 0.48f; // of the sample rate: no mode is created above it

// Frequency of partial n of a stiff string, normalised so that mode 1 sits on f0.
float partialFrequency (int harmonic, float f0, float stiffness);

// 1 up to 0.40 of the sample rate, falling to 0 at 0.48 (x = frequency / sampleRate).
float nyquistFade (float x);

// Decay rate (1/s) the guitar body adds near its four resonances.
float bodyDamping (float frequency, int stringIndex);

// Palm-mute level (dB) at harmonic n; row 0 is the low E end, row 1 the high E end.
float palmMuteShelfDb (int row, float harmonic);
