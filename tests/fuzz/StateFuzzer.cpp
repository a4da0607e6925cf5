// Saved-state blobs of any shape into setStateInformation. Whatever was
// applied must survive a save, a restore on a fresh processor and a second
// save byte for byte; the parameters stay in their ranges and the live
// choices follow them. On as many inputs as time allows, the instrument then
// plays a chord with the restored settings, which must stay bounded and come
// to rest.
#include "FuzzSupport.h"
#include "processor/ParameterIds.h"

#include <climits>

namespace dunmere
{
namespace
{
constexpr double playRate = 8000.0;
constexpr int playBlockSize = 256;
constexpr int chordNotes[] { 40, 45, 50, 55, 59, 64 };

// Preparing a processor decodes its embedded recordings, which costs ten
// times the rest of an input.
fuzz::TimeBudget& playBudget()
{
    static fuzz::TimeBudget budget ("playing the restored state", 0.5);
    return budget;
}

juce::MemoryBlock savedState (DunmereAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

float raw (const DunmereAudioProcessor& processor, const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

void checkParameters (const DunmereAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        const auto value = raw (processor, ranged->getParameterID().toRawUTF8());
        if (!(std::isfinite (value) && value >= range.start && value <= range.end))
            fuzz::fail ("%s restored as %g, outside %g to %g", ranged->getParameterID().toRawUTF8(), (double)value, (double)range.start, (double)range.end);
    }

    if (processor.liveParameters().pickup() != (int)raw (processor, ParameterIds::pickup))
        fuzz::fail ("the live pickup %d does not follow the parameter %g", processor.liveParameters().pickup(), (double)raw (processor, ParameterIds::pickup));
    if (processor.liveParameters().articulation() != (int)raw (processor, ParameterIds::articulation))
        fuzz::fail ("the live articulation %d does not follow the parameter %g",
                    processor.liveParameters().articulation(),
                    (double)raw (processor, ParameterIds::articulation));
    if (processor.liveParameters().autoSustain() != (raw (processor, ParameterIds::autoSustain) >= 0.5f))
        fuzz::fail ("live auto sustain does not follow the parameter");
}

void checkRoundTrip (const DunmereAudioProcessor& restored, const juce::MemoryBlock& first)
{
    DunmereAudioProcessor fresh;
    fresh.setStateInformation (first.getData(), (int)first.getSize());

    // A save is always taken back in full, whatever blob it came from.
    for (auto* parameter : fresh.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const auto value = raw (fresh, id.toRawUTF8());
        const auto expected = raw (restored, id.toRawUTF8());
        if (!juce::exactlyEqual (value, expected))
            fuzz::fail ("a save restores %s as %g instead of %g", id.toRawUTF8(), (double)value, (double)expected);
    }

    const auto second = savedState (fresh);

    if (first == second)
        return;

    size_t differsAt = 0;
    const auto* a = static_cast<const char*> (first.getData());
    const auto* b = static_cast<const char*> (second.getData());
    while (differsAt < first.getSize() && differsAt < second.getSize() && a[differsAt] == b[differsAt])
        ++differsAt;
    fuzz::fail ("a restored save saves differently: %zu and %zu bytes, first difference at byte %zu", first.getSize(), second.getSize(), differsAt);
}

// A chord with the restored settings, a bend and a release.
void play (DunmereAudioProcessor& processor)
{
    const auto channels = 2;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (playRate, playBlockSize);
    processor.prepareToPlay (playRate, playBlockSize);

    juce::AudioBuffer<float> buffer (channels, playBlockSize);
    juce::MidiBuffer midi;
    for (auto note : chordNotes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)127), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), playBlockSize / 2);
    processor.processBlock (buffer, midi);
    fuzz::checkBuffer (buffer, "chord");

    midi.clear();
    for (auto note : chordNotes)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    processor.processBlock (buffer, midi);
    fuzz::checkBuffer (buffer, "release");

    if (fuzz::anythingSounds (processor) && fuzz::tailBudget().allowsAnother())
        fuzz::tailBudget().spend ([&] { fuzz::renderUntilEveryVoiceEnds (processor, playRate, channels); });
}

int initialiseFuzzer()
{
    fuzz::initialiseJuce();
    return 0;
}

int fuzzOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)INT_MAX)
        return 0;

    {
        DunmereAudioProcessor restored;
        restored.setStateInformation (data, (int)size);
        checkParameters (restored);
        checkRoundTrip (restored, savedState (restored));
        if (playBudget().allowsAnother())
            playBudget().spend ([&] { play (restored); });
    }

    fuzz::dispatchMessages();
    fuzz::afterRun (data, size);
    return 0;
}
} // namespace
} // namespace dunmere

extern "C" int LLVMFuzzerInitialize (int*, char***) { return dunmere::initialiseFuzzer(); }

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) { return dunmere::fuzzOneInput (data, size); }
