// The performance controller: keyswitches, note routing to the sample layer
// or the strings, the pitch wheel and the panic controllers.
#include "DunmereAudioProcessor.h"

namespace
{
namespace Keyswitch
{
constexpr int bridgePickup = 12;
constexpr int neckPickup = 14;
constexpr int shortScrape = 18;
constexpr int longScrape = 19;
constexpr int firstArticulation = 24;
constexpr int slideDown = 30;
constexpr int lastArticulation = 32;
} // namespace Keyswitch

constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;
constexpr float velocityScale = 1.0f / 127.0f;
constexpr int pitchWheelCentre = 8192;

bool isPickupKeyswitch (int note) { return note >= Keyswitch::bridgePickup && note <= Keyswitch::neckPickup; }
bool isScrapeKeyswitch (int note) { return note == Keyswitch::shortScrape || note == Keyswitch::longScrape; }
bool isArticulationKeyswitch (int note) { return note >= Keyswitch::firstArticulation && note <= Keyswitch::lastArticulation; }

PickScrapeKind scrapeKind (int note) { return note == Keyswitch::shortScrape ? PickScrapeKind::shortScrape : PickScrapeKind::longScrape; }

// Note-on with velocity above 0; a velocity-0 note-on is a note-off.
bool isSoundingNoteOn (const juce::MidiMessage& m) { return m.isNoteOn (false); }
} // namespace

bool DunmereAudioProcessor::isKeyswitch (int note) { return isPickupKeyswitch (note) || isScrapeKeyswitch (note) || isArticulationKeyswitch (note); }

void DunmereAudioProcessor::handleEventGroup (const juce::Array<juce::MidiMessage>& events)
{
    int playingNoteOns = 0;

    for (const auto& event : events)
    {
        if (!isSoundingNoteOn (event))
            continue;

        if (isKeyswitch (event.getNoteNumber()))
            handleEvent (event);
        else
            ++playingNoteOns;
    }

    auto articulation = liveArticulation();
    if (articulation == Articulation::legatoSlide && playingNoteOns > 1)
        articulation = Articulation::sustain; // a chord cannot slide

    for (const auto& event : events)
    {
        if (isSoundingNoteOn (event))
        {
            if (!isKeyswitch (event.getNoteNumber()))
                playNote (event.getNoteNumber(), (float)event.getVelocity() * velocityScale, articulation);
        }
        else
        {
            handleEvent (event);
        }
    }
}

void DunmereAudioProcessor::requestWriteBack (int bit) { pendingWriteBack.fetch_or (bit); }

void DunmereAudioProcessor::handleEvent (const juce::MidiMessage& event)
{
    if (event.isPitchWheel())
    {
        const auto w = juce::jlimit (-1.0f, 1.0f, (float)(event.getPitchWheelValue() - pitchWheelCentre) * (1.0f / (float)pitchWheelCentre));
        pitchWheel = w;
        appliedBend = pitchBendRangeSemitones() * w;
        stringBank.setPitchBend (appliedBend);
        return;
    }

    if (isSoundingNoteOn (event))
    {
        const auto note = event.getNoteNumber();
        const auto velocity = (float)event.getVelocity() * velocityScale;

        if (isScrapeKeyswitch (note))
        {
            pickScrapePlayer.trigger (scrapeKind (note), velocity);
        }
        else if (isPickupKeyswitch (note))
        {
            currentPickup.exchange (note - Keyswitch::bridgePickup);
            requestWriteBack (writeBackPickupBit);
        }
        else if (note == Keyswitch::slideDown)
        {
            stringBank.slideOffLatest (velocity);
        }
        else if (isArticulationKeyswitch (note))
        {
            currentArticulation.exchange (note - Keyswitch::firstArticulation);
            requestWriteBack (writeBackArticulationBit);
        }
        return;
    }

    if (event.isNoteOff (true))
    {
        const auto note = event.getNoteNumber();
        if (isScrapeKeyswitch (note))
            pickScrapePlayer.release (scrapeKind (note));
        else if (!isKeyswitch (note))
            stringBank.noteOff (note, autoSustain.load());
        return;
    }

    if (event.isControllerOfType (allSoundOff) || event.isControllerOfType (allNotesOff))
    {
        stringBank.reset();
        pickScrapePlayer.reset();
        sampleVoiceBank.stopAll();
    }
}

void DunmereAudioProcessor::playNote (int note, float velocity, int articulation)
{
    const auto controls = readPickupControls();
    const auto bend = pitchBendRangeSemitones() * pitchWheel;

    if (sampleVoiceBank.shouldUseSamples (
            autoSustain.load(), livePickup(), bend, controls.bridgeVolume, controls.bridgeTone, controls.neckVolume, controls.neckTone, articulation) &&
        sampleVoiceBank.startNote (note, velocity, articulation))
        return;

    stringBank.noteOn (note, velocity, articulation);
}
