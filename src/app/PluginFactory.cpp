/*
 * Hands the JUCE plug-in wrapper a new processor, which the caller owns.
 */
#include "processor/DunmereAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new dunmere::DunmereAudioProcessor(); }
