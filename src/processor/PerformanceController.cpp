// The performance controller: keyswitches, note routing to the sample layer
// or the strings, the pitch wheel and the panic controllers.
#include "DunmereAudioProcessor.h"

namespace
{
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;
constexpr float velocityScale = 1.0f / 127.0f;
constexpr int pitchWheelCentre = 8192;

// Note-on with velocity above 0; a velocity-0 note-on is a note-off.
bool isSoundingNoteOn (const juce::MidiMessage& m) { return m.isNoteOn (false); }
} // namespace

bool DunmereAudioProcessor::isKeyswitch (int note) { return ::isKeyswitch (note); }

bool DunmereAudioProcessor::isStrumShapeNote (int note) { return note >= lowestShapeNote && note <= highestShapeNote; }

bool DunmereAudioProcessor::isStrumOn() const { return strumSwitch != nullptr && strumSwitch->load() >= 0.5f; }

StrumSettings DunmereAudioProcessor::readStrumSettings() const
{
    StrumSettings settings;
    settings.strumMilliseconds = strumMilliseconds != nullptr ? strumMilliseconds->load() : defaultStrumMilliseconds;
    settings.voicing = voicingIndex != nullptr && voicingIndex->load() >= 0.5f ? ChordVoicingMode::guitarChord : ChordVoicingMode::asHeld;
    settings.articulation = liveArticulation();
    settings.openNotes = stringBank.openNotes();
    return settings;
}

// Switching strum mode on hands the strings over from the keys to the strum
// keys: strings still held by keys are released as their keys would release
// them. Either way the shape starts empty.
void DunmereAudioProcessor::followStrumSwitch()
{
    const auto on = isStrumOn();
    if (on == strumWasOn)
        return;

    strumWasOn = on;
    strumPlayer.reset();
    currentChord.exchange (Chord::packedNoChord);
    if (on)
        for (const auto& voice : stringBank.voices)
            if (voice.active && voice.keyHeld)
                stringBank.noteOff (voice.midiNote, autoSustain.load());
}

// Keyswitches act first, then the keys of the shape and everything else in
// list order, and the strum keys last, so a chord and a stroke at one moment
// strike the new chord.
void DunmereAudioProcessor::handleStrumEventGroup (const juce::Array<juce::MidiMessage>& events)
{
    int playingNoteOns = 0;
    for (const auto& event : events)
    {
        if (!isSoundingNoteOn (event))
            continue;
        const auto note = event.getNoteNumber();
        if (isKeyswitch (note))
            handleEvent (event);
        else if (!isStrumShapeNote (note) && strumKeyFor (note) == nullptr)
            ++playingNoteOns;
    }

    auto articulation = liveArticulation();
    if (articulation == Articulation::legatoSlide && playingNoteOns > 1)
        articulation = Articulation::sustain;

    for (const auto& event : events)
    {
        const auto isNote = event.isNoteOnOrOff();
        const auto note = isNote ? event.getNoteNumber() : -1;
        if (isNote && strumKeyFor (note) != nullptr)
            continue;

        if (isSoundingNoteOn (event))
        {
            if (isStrumShapeNote (note))
                strumPlayer.holdNote (note);
            else if (!isKeyswitch (note))
                playNoteFrom (event.getChannel(), note, (float)event.getVelocity() * velocityScale, articulation);
        }
        else if (isNote && isStrumShapeNote (note))
        {
            strumPlayer.releaseNote (note);
        }
        else
        {
            if (event.isControllerOfType (allSoundOff) || event.isControllerOfType (allNotesOff))
                strumPlayer.releaseAllNotes();
            handleEvent (event);
        }
    }
    currentChord.exchange (strumPlayer.chord().packed());

    auto settings = strumSettings;
    settings.articulation = liveArticulation();
    for (const auto& event : events)
        if (isSoundingNoteOn (event))
            if (const auto* key = strumKeyFor (event.getNoteNumber()))
                strumPlayer.stroke (key->stroke, (float)event.getVelocity() * velocityScale, settings, stringBank);
}

void DunmereAudioProcessor::handleEventGroup (const juce::Array<juce::MidiMessage>& events)
{
    if (strumWasOn)
    {
        handleStrumEventGroup (events);
        return;
    }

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
                playNoteFrom (event.getChannel(), event.getNoteNumber(), (float)event.getVelocity() * velocityScale, articulation);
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
    if (expression.handle (event, stringBank, pitchBendRangeSemitones()))
        return;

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
        const auto keyswitch = keyswitchFor (event.getNoteNumber());
        const auto velocity = (float)event.getVelocity() * velocityScale;

        switch (keyswitch.role)
        {
        case Keyswitch::Role::pickScrape:
            pickScrapePlayer.trigger (keyswitch.pickScrapeKind(), velocity);
            break;
        case Keyswitch::Role::pickup:
            currentPickup.exchange (keyswitch.pickup());
            requestWriteBack (writeBackPickupBit);
            break;
        case Keyswitch::Role::articulation:
            if (describe (keyswitch.articulation()).keyswitchAction == KeyswitchAction::slideOffLatestString)
            {
                stringBank.slideOffLatest (velocity);
            }
            else
            {
                currentArticulation.exchange (keyswitch.articulation());
                requestWriteBack (writeBackArticulationBit);
            }
            break;
        case Keyswitch::Role::none:
            break;
        }
        return;
    }

    if (event.isNoteOff (true))
    {
        const auto note = event.getNoteNumber();
        const auto keyswitch = keyswitchFor (note);
        if (keyswitch.role == Keyswitch::Role::pickScrape)
            pickScrapePlayer.release (keyswitch.pickScrapeKind());
        else if (const auto s = expression.stringOfNote (event.getChannel(), note); s >= 0 && !keyswitch.isKeyswitch())
            stringBank.noteOffString (s, note, autoSustain.load());
        else if (!keyswitch.isKeyswitch())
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
    const auto bend = pitchBendRangeSemitones() * pitchWheel;

    // The gate reads the controls as they are set: one holding a non-number
    // plays fully open on the strings but is not exactly 10.
    if (sampleVoiceBank.shouldUseSamples (
            autoSustain.load(), livePickup(), bend, bridgeVolume->load(), bridgeTone->load(), neckVolume->load(), neckTone->load(), articulation) &&
        sampleVoiceBank.startNote (note, velocity, articulation))
    {
        stringBank.logSampleNote (note, velocity, articulation);
        return;
    }

    stringBank.noteOn (note, velocity, articulation);
}

// A note on a string's own channel goes to that string; a note on an MPE
// member channel is placed by the bank and takes its channel's bend and
// pressure. Neither asks the sample layer: recordings cannot follow one
// string's bend. Every other note plays as from a keyboard.
void DunmereAudioProcessor::playNoteFrom (int channel, int note, float velocity, int articulation)
{
    if (const auto s = expression.requestedString (channel); s >= 0)
    {
        expression.stringNotePlaced (channel, note, stringBank.noteOnString (s, note, velocity, articulation));
        return;
    }

    if (expression.playsPerNote (channel))
    {
        expression.notePlaced (channel, stringBank.noteOn (note, velocity, articulation), stringBank);
        return;
    }

    playNote (note, velocity, articulation);
}
