#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dunmere
{
// The two pick scrapes: a pick edge dragged along the wound low E and A
// strings, heard through the humbuckers. Each winding the edge drops over is
// a click, so the clicks come at the pick speed over the winding pitch; they
// ring the stretch of string between pick and bridge, whose modes glide as
// the pick travels, and the open strings ring on when the pick lifts off.
namespace scrapes
{
inline constexpr int sampleRate = 44100;
inline constexpr int shortScrapeFrames = 68009; // about 1.54 s
inline constexpr int longScrapeFrames = 360202; // about 8.17 s

// A fast scrape towards the nut that slows down as it goes: a falling zip.
juce::AudioBuffer<float> synthesiseShortScrape();

// A slow scrape with pushes and hesitations, the clicks at times heard one by one.
juce::AudioBuffer<float> synthesiseLongScrape();
} // namespace scrapes
} // namespace dunmere
