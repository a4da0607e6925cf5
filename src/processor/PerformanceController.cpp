// The performance controller: keyswitches, note routing to the sample layer
// or the strings, the pitch wheel and the panic controllers.
#include "PerformanceController.h"

#include <array>
#include <cmath>

namespace dunmere
{
namespace
{
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;
constexpr float velocityScale = 1.0f / 127.0f;
constexpr int pitchWheelCentre = 8192;
constexpr float bendChangeThreshold = 0.000001f;

// Note-on with velocity above 0; a velocity-0 note-on is a note-off.
bool isSoundingNoteOn (const juce::MidiMessage& m) { return m.isNoteOn (false); }
} // namespace

PerformanceController::PerformanceController (StringBank& s, SampleVoiceBank& v, PickScrapePlayer& p, LiveParameters& live) :
    strings (s),
    sampleVoices (v),
    pickScrapes (p),
    parameters (live)
{
}

bool PerformanceController::isKeyswitch (int note) { return dunmere::isKeyswitch (note); }

void PerformanceController::prepare (double sampleRate)
{
    strumPlayer.prepare (sampleRate);
    patternPlayer.prepare (sampleRate);
    shownPatternStep.store (-1);
    currentChord.exchange (Chord::packedNoChord);
    autoSustainSeen = parameters.autoSustain();
}

void PerformanceController::release()
{
    strumPlayer.reset();
    patternPlayer.reset();
    shownPatternStep.store (-1);
    currentChord.exchange (Chord::packedNoChord);
}

void PerformanceController::beginBlock()
{
    const auto& block = parameters.block();
    const auto autoSustainNow = block.autoSustain;
    if (autoSustainSeen && !autoSustainNow)
        strings.dampReleased();
    autoSustainSeen = autoSustainNow;

    if (const auto mode = block.midiMode; mode != channels.mode())
        channels.setMode (mode, strings);
    applyStringSetup();
    strings.setPlacement (block.placement);
    followStrumSwitch();
    strumSettings = readStrumSettings();

    const auto heldBend = block.pitchBendRangeSemitones * wheel;
    if (std::abs (heldBend - bend) > bendChangeThreshold)
    {
        bend = heldBend;
        strings.setPitchBend (heldBend);
    }
}

// A new tuning or capo takes effect at the start of a block; ringing strings
// keep their notes and sound them on the new setup from the next refresh.
void PerformanceController::applyStringSetup()
{
    const auto tuning = parameters.block().tuning;
    const auto capo = parameters.block().capoFret;
    if (tuning == appliedTuning && capo == appliedCapo)
        return;

    appliedTuning = tuning;
    appliedCapo = capo;
    strings.setTuning (describe (tuning).openNotes, capo);
}

bool PerformanceController::isStrumShapeNote (int note) { return note >= lowestShapeNote && note <= highestShapeNote; }

StrumSettings PerformanceController::readStrumSettings() const
{
    StrumSettings settings;
    settings.strumMilliseconds = parameters.block().strumMilliseconds;
    settings.voicing = parameters.block().voicing;
    settings.articulation = parameters.block().articulation;
    settings.openNotes = strings.openNotes();
    return settings;
}

// Switching strum mode on hands the strings over from the keys to the strum
// keys: strings still held by keys are released as their keys would release
// them. Either way the shape starts empty.
void PerformanceController::followStrumSwitch()
{
    const auto on = parameters.block().strumOn;
    if (on == strumWasOn)
        return;

    strumWasOn = on;
    strumPlayer.reset();
    patternPlayer.reset();
    currentChord.exchange (Chord::packedNoChord);
    if (on)
        for (const auto& voice : strings.voices)
            if (voice.note.active && voice.note.keyHeld)
                strings.noteOff (voice.note.number, parameters.block().autoSustain);
}

void PerformanceController::followSong (const SongPosition& position, int blockSamples)
{
    auto pattern = parameters.block().pattern;
    if (!strumWasOn)
        pattern.pattern = -1;
    patternPlayer.beginBlock (pattern, position, blockSamples);
    if (patternPlayer.currentStep() < 0)
        shownPatternStep.store (-1);
}

void PerformanceController::playPatternStepsAt (int sample)
{
    if (!strumWasOn)
        return;
    auto settings = strumSettings;
    settings.articulation = parameters.block().articulation;
    patternPlayer.playDueSteps (sample, strumPlayer.keysHeld(), strumPlayer, settings, strings);
    shownPatternStep.store (patternPlayer.currentStep());
}

// After the keyswitches, the keys of the shape and everything else in list
// order, and the strum keys last, so a chord and a stroke at one moment strike
// the new chord.
void PerformanceController::handleStrumEventGroup (const EventGroup& events, int articulation)
{
    const auto keys = parameters.block().strumKeys;
    for (const auto& event : events)
    {
        const auto isNote = event.isNoteOnOrOff();
        const auto note = isNote ? event.getNoteNumber() : -1;
        if (isNote && strumKeyFor (note, keys) != nullptr)
            continue;

        if (isSoundingNoteOn (event))
        {
            if (isStrumShapeNote (note))
            {
                strumPlayer.holdNote (note);
                patternPlayer.chordKeyPressed ((int)event.getTimeStamp(), (float)event.getVelocity() * velocityScale);
            }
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
    settings.articulation = parameters.block().articulation;
    for (const auto& event : events)
        if (isSoundingNoteOn (event))
            if (const auto* key = strumKeyFor (event.getNoteNumber(), keys))
                strumPlayer.stroke (key->stroke, (float)event.getVelocity() * velocityScale, settings, strings);
}

// A note that sounds a string when struck: in strum mode neither the keys of
// the shape nor the strum keys do.
bool PerformanceController::playsOnTheStrings (int note) const
{
    return !strumWasOn || (!isStrumShapeNote (note) && strumKeyFor (note, parameters.block().strumKeys) == nullptr);
}

int PerformanceController::handleKeyswitchesFirst (const EventGroup& events, GroupChord& chord)
{
    int playedNotes = 0;
    for (auto event = events.begin(); event != events.end(); ++event)
    {
        const auto noteOn = event.soundingNoteOn();
        if (!noteOn)
            continue;

        const auto note = noteOn->note;
        if (isKeyswitch (note))
        {
            handleEvent (*event);
            continue;
        }
        if (playsOnTheStrings (note))
            ++playedNotes;
        if (channels.requestedString (noteOn->channel) < 0)
        {
            if (chord.count < FrettingHand::maxChordNotes)
                chord.notes[(size_t)chord.count] = note;
            ++chord.count;
        }
    }

    const auto articulation = parameters.block().articulation;
    return articulation == Articulation::legatoSlide && playedNotes > 1 ? Articulation::sustain : articulation; // a chord cannot slide
}

void PerformanceController::handleEventGroup (const EventGroup& events)
{
    GroupChord chord;
    const auto articulation = handleKeyswitchesFirst (events, chord);
    if (strumWasOn)
    {
        handleStrumEventGroup (events, articulation);
        return;
    }

    // The chord is planned at its first note, once the note-offs before it
    // in the list have freed their strings.
    auto chordPlanned = chord.count < 2 || chord.count > FrettingHand::maxChordNotes;
    for (auto event = events.begin(); event != events.end(); ++event)
    {
        if (const auto noteOn = event.soundingNoteOn())
        {
            if (!isKeyswitch (noteOn->note))
            {
                if (!chordPlanned)
                    strings.planChord (chord.notes.data(), chord.count);
                chordPlanned = true;
                playNoteFrom (noteOn->channel, noteOn->note, (float)noteOn->velocity * velocityScale, articulation);
            }
        }
        else
        {
            handleEvent (*event);
        }
    }
}

void PerformanceController::handleEvent (const juce::MidiMessage& event)
{
    if (channels.handle (event, strings, parameters.block().pitchBendRangeSemitones))
        return;

    if (event.isPitchWheel())
    {
        const auto w = juce::jlimit (-1.0f, 1.0f, (float)(event.getPitchWheelValue() - pitchWheelCentre) * (1.0f / (float)pitchWheelCentre));
        wheel = w;
        bend = parameters.block().pitchBendRangeSemitones * w;
        strings.setPitchBend (bend);
        return;
    }

    if (isSoundingNoteOn (event))
    {
        const auto keyswitch = keyswitchFor (event.getNoteNumber());
        const auto velocity = (float)event.getVelocity() * velocityScale;

        switch (keyswitch.role)
        {
        case Keyswitch::Role::pickScrape:
            pickScrapes.trigger (keyswitch.pickScrapeKind(), velocity);
            break;
        case Keyswitch::Role::pickup:
            parameters.chooseByKeyswitch (LiveParameters::KeyswitchChoice::pickup, keyswitch.pickup());
            break;
        case Keyswitch::Role::articulation:
            if (describe (keyswitch.articulation()).keyswitchAction == KeyswitchAction::slideOffLatestString)
            {
                strings.slideOffLatest (velocity);
            }
            else
            {
                parameters.chooseByKeyswitch (LiveParameters::KeyswitchChoice::articulation, keyswitch.articulation());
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
            pickScrapes.release (keyswitch.pickScrapeKind());
        else if (const auto s = channels.stringOfNote (event.getChannel(), note); s >= 0 && !keyswitch.isKeyswitch())
            strings.noteOffString (s, note, parameters.block().autoSustain);
        else if (!keyswitch.isKeyswitch())
            strings.noteOff (note, parameters.block().autoSustain);
        return;
    }

    if (event.isControllerOfType (allSoundOff) || event.isControllerOfType (allNotesOff))
    {
        strings.reset();
        pickScrapes.reset();
        sampleVoices.stopAll();
        return;
    }

    if (event.isController())
        if (const auto move = map.handle (event.getControllerNumber(), event.getControllerValue()))
            applyControllerMove (*move);
}

void PerformanceController::applyControllerMove (const MidiMap::Move& move)
{
    switch (move.parameterIndex)
    {
    case MidiMap::fingerVibrato:
        for (int s = 0; s < stringCount; ++s)
            strings.setFingerVibrato (s, move.share * ExpressionChannels::deepestFingerVibrato);
        break;
    case MidiMap::expression:
        // Squared: even steps of the pedal sound as roughly even steps of loudness.
        expressionVolume = move.share * move.share;
        break;
    default:
        parameters.moveByController (move.parameterIndex, move.share);
        break;
    }
}

int PerformanceController::playNote (int note, float velocity, int articulation)
{
    const auto& block = parameters.block();
    const auto wheelBend = block.pitchBendRangeSemitones * wheel;

    // The gate reads the controls as they are set: one holding a non-number
    // plays fully open on the strings but is not exactly 10.
    const auto& controls = block.pickupControlsAsSet;
    if (sampleVoices.shouldUseSamples (
            block.autoSustain, block.pickup, wheelBend, controls.bridgeVolume, controls.bridgeTone, controls.neckVolume, controls.neckTone, articulation) &&
        sampleVoices.startNote (note, velocity, articulation))
    {
        strings.logSampleNote (note, velocity, articulation);
        return -1;
    }

    return strings.noteOn (note, velocity, articulation);
}

// A note on a string's own channel goes to that string; a note on an MPE
// member channel is placed by the bank and takes its channel's bend and
// pressure. Neither asks the sample layer: recordings cannot follow one
// string's bend. Every other note plays as from a keyboard.
void PerformanceController::playNoteFrom (int channel, int note, float velocity, int articulation)
{
    if (const auto s = channels.requestedString (channel); s >= 0)
    {
        channels.stringNotePlaced (channel, note, strings.noteOnString (s, note, velocity, articulation), strings, parameters.block().pitchBendRangeSemitones);
        return;
    }

    if (channels.playsPerNote (channel))
    {
        channels.notePlaced (channel, strings.noteOn (note, velocity, articulation), strings);
        return;
    }

    const auto s = playNote (note, velocity, articulation);
    if (channels.mode() == MidiInputMode::stringPerChannel)
        channels.keyboardNotePlaced (s, strings);
}
} // namespace dunmere
