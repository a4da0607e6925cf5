#pragma once

namespace dunmere
{
// A bare X server lacks atoms a desktop provides, and JUCE asks for some of
// them when a window appears. A JUCE application carries on past such errors;
// a test program has to install that tolerance itself.
void tolerateXErrorsLikeAJuceApplication();
} // namespace dunmere
