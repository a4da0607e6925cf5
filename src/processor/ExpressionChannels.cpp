/*
 * Turns the pitch bend, pressure and range messages of single MIDI channels into bends and finger
 * vibrato of single strings. Wheel, pressure and range are remembered per channel, and a table
 * names the channel that owns each string, 0 meaning none. Messages update the remembered values
 * through handle and move the strings their channel drives, while the placement methods apply held
 * values to the string a note lands on, so a bend may arrive before its note. Changing the mode
 * discards this state and zeroes the bank's bends and vibrato.
 */
#include "ExpressionChannels.h"

#include <cmath>

namespace dunmere
{
namespace
{
constexpr int stringChannels = 6; // channels 1-6 are strings 1-6, high E first
constexpr int allMemberChannels = 15;
constexpr int pitchBendRangeParameter = 0;
constexpr int zoneConfigurationParameter = 6;
constexpr int pitchWheelCentre = 8192;
constexpr int largestZoneRange = 96;
constexpr float largestStringChannelRange = 96.0f; // as wide as an MPE zone's
constexpr int lowerZoneMasterChannel = 1;
constexpr int upperZoneMasterChannel = 16;

// 0 gives -1 and 8192 gives 0; the highest wheel value, 16383, stops just short of 1.
float wheelPosition (int value) { return juce::jlimit (-1.0f, 1.0f, (float)(value - pitchWheelCentre) * (1.0f / (float)pitchWheelCentre)); }

// Semitones and, when the sender adds it, cents.
float rangeOf (const juce::MidiRPNMessage& message)
{
    if (!message.is14BitValue)
        return (float)message.value;
    // The upper seven bits are semitones and the lower seven cents, capped at 99: 306 is 2 * 128 +
    // 50, so 2.5 semitones.
    return (float)(message.value >> 7) + (float)juce::jmin (99, message.value & 0x7f) / 100.0f;
}
} // namespace

ExpressionChannels::ExpressionChannels()
{
    zones.setLowerZone (allMemberChannels);
    rangeSemitones.fill (noRangeSet);
    lastNote.fill (-1);
    lastNoteString.fill (-1);
}

void ExpressionChannels::stringNotePlaced (int channel, int note, int stringIndex, StringBank& bank, float keyboardBendRange)
{
    if (channel < 1 || channel > channelCount)
        return;
    lastNote[(size_t)channel] = note;
    lastNoteString[(size_t)channel] = stringIndex;
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;

    // A channel owns one string at most, so its former string is let go before the new one is
    // claimed.
    for (auto& o : owner)
        if (o == channel)
            o = 0;
    owner[(size_t)stringIndex] = channel;
    bank.setStringBend (stringIndex, wheel[(size_t)channel] * bendRange (channel, keyboardBendRange));
    bank.setBendSources (stringIndex, false, true);
}

void ExpressionChannels::keyboardNotePlaced (int stringIndex, StringBank& bank)
{
    if (stringIndex < 0 || stringIndex >= stringCount)
        return;
    owner[(size_t)stringIndex] = 0;
    bank.setBendSources (stringIndex, true, false);
}

int ExpressionChannels::stringOfNote (int channel, int note) const
{
    // The string check comes first because it also rejects channels outside the arrays. Only a
    // channel's latest note is remembered; an older one gives -1.
    if (requestedString (channel) < 0 || lastNote[(size_t)channel] != note)
        return -1;
    return lastNoteString[(size_t)channel];
}

void ExpressionChannels::setMode (MidiInputMode::Index newMode, StringBank& bank)
{
    currentMode = newMode;
    zones.clearAllZones();
    zones.setLowerZone (allMemberChannels);
    // A parameter number half received in the old mode must not be completed in the new one.
    rpn.reset();
    wheel.fill (0.0f);
    pressure.fill (0.0f);
    rangeSemitones.fill (noRangeSet);
    owner.fill (0);
    lastNote.fill (-1);
    lastNoteString.fill (-1);
    for (int s = 0; s < stringCount; ++s)
    {
        bank.setBendSources (s, true, true);
        bank.setStringBend (s, 0.0f);
        bank.setFingerVibrato (s, 0.0f);
    }
}

int ExpressionChannels::requestedString (int channel) const
{
    if (currentMode != MidiInputMode::stringPerChannel || channel < 1 || channel > stringChannels)
        return -1;
    // String indices run against the channels: channel 1 gives index 5, channel 6 gives index 0.
    return stringChannels - channel;
}

bool ExpressionChannels::playsPerNote (int channel) const
{
    if (currentMode != MidiInputMode::mpe)
        return false;
    // A zone's master channel is not a member, so its wheel is left to the caller.
    return zones.getLowerZone().isUsingChannelAsMemberChannel (channel) || zones.getUpperZone().isUsingChannelAsMemberChannel (channel);
}

void ExpressionChannels::notePlaced (int channel, int stringIndex, StringBank& bank)
{
    if (stringIndex < 0 || stringIndex >= stringCount || channel < 1 || channel > channelCount)
        return;

    for (auto& o : owner)
        if (o == channel)
            o = 0;
    owner[(size_t)stringIndex] = channel;
    // The fallback range is read only in string-per-channel mode; in MPE the range comes from the
    // channel's zone.
    bank.setStringBend (stringIndex, wheel[(size_t)channel] * bendRange (channel, 0.0f));
    bank.setFingerVibrato (stringIndex, pressure[(size_t)channel] * deepestFingerVibrato);
}

float ExpressionChannels::bendRange (int channel, float keyboardBendRange) const
{
    if (currentMode == MidiInputMode::stringPerChannel)
    {
        // A range of 0 is the sender asking for no bend at all.
        const auto set = rangeSemitones[(size_t)channel];
        return set >= 0.0f ? set : keyboardBendRange;
    }

    const auto lower = zones.getLowerZone();
    if (lower.isUsingChannelAsMemberChannel (channel))
        return (float)lower.perNotePitchbendRange;
    return (float)zones.getUpperZone().perNotePitchbendRange;
}

void ExpressionChannels::bendChannel (int channel, StringBank& bank, float keyboardBendRange)
{
    const auto semitones = wheel[(size_t)channel] * bendRange (channel, keyboardBendRange);
    // In string-per-channel mode a channel bends its own string even before a note is placed, and
    // also the string it owns if that differs. In MPE this is -1, which matches no string.
    const auto ownString = requestedString (channel);
    for (int s = 0; s < stringCount; ++s)
        if (s == ownString || owner[(size_t)s] == channel)
            bank.setStringBend (s, semitones);
}

void ExpressionChannels::applyRangeMessage (int channel, float semitones)
{
    if (currentMode == MidiInputMode::stringPerChannel)
    {
        rangeSemitones[(size_t)channel] = juce::jlimit (0.0f, largestStringChannelRange, semitones);
        return;
    }

    // Zones hold whole semitones, so cents are dropped here: 48.5 becomes 48.
    const auto range = juce::jlimit (0, largestZoneRange, (int)semitones);
    for (const auto lower : { true, false })
    {
        const auto zone = lower ? zones.getLowerZone() : zones.getUpperZone();
        // An inactive zone must not claim its master channel: with 15 members in the upper zone,
        // channel 1 is a member there.
        if (!zone.isActive())
            continue;
        const auto isMaster = channel == (lower ? lowerZoneMasterChannel : upperZoneMasterChannel);
        if (!isMaster && !zone.isUsingChannelAsMemberChannel (channel))
            continue;

        // A range sent on the master channel changes the master range, one on a member channel the
        // range of the whole zone's notes; the other is written back as it was.
        const auto perNote = isMaster ? zone.perNotePitchbendRange : range;
        const auto master = isMaster ? range : zone.masterPitchbendRange;
        if (lower)
            zones.setLowerZone (zone.numMemberChannels, perNote, master);
        else
            zones.setUpperZone (zone.numMemberChannels, perNote, master);
        return;
    }
}

void ExpressionChannels::applyZoneMessage (int channel, int memberChannels)
{
    // Zero members switches the zone off. Setting a zone by its member count alone also returns
    // its bend ranges to the defaults, so a range has to be sent after it.
    const auto members = juce::jlimit (0, allMemberChannels, memberChannels);
    if (channel == lowerZoneMasterChannel)
        zones.setLowerZone (members);
    else if (channel == upperZoneMasterChannel)
        zones.setUpperZone (members);
}

bool ExpressionChannels::handle (const juce::MidiMessage& message, StringBank& bank, float keyboardBendRange)
{
    if (currentMode == MidiInputMode::keyboard)
        return false;

    const auto channel = message.getChannel();
    if (channel < 1 || channel > channelCount)
        return false;

    const auto ownsChannel = requestedString (channel) >= 0 || playsPerNote (channel);

    if (message.isController())
    {
        // Parsed before the ownership test, since master channels own no string yet carry the zone
        // and range messages.
        if (const auto parsed = rpn.tryParse (channel, message.getControllerNumber(), message.getControllerValue()); parsed && !parsed->isNRPN)
        {
            if (parsed->parameterNumber == pitchBendRangeParameter)
            {
                applyRangeMessage (channel, rangeOf (*parsed));
                // A wheel already held off centre takes the new range at once, without waiting to
                // move.
                if (ownsChannel)
                    bendChannel (channel, bank, keyboardBendRange);
            }
            else if (parsed->parameterNumber == zoneConfigurationParameter && currentMode == MidiInputMode::mpe && !parsed->is14BitValue)
            {
                // Only the 7-bit form counts members. If a fine byte follows, the parser reports 5
                // members again as 5 * 128 = 640, which would be clamped to 15.
                applyZoneMessage (channel, parsed->value);
            }
        }
        return false; // the panic controllers still act as before
    }

    if (!ownsChannel)
        return false;

    if (message.isPitchWheel())
    {
        wheel[(size_t)channel] = wheelPosition (message.getPitchWheelValue());
        bendChannel (channel, bank, keyboardBendRange);
        return true;
    }

    if (message.isChannelPressure() && currentMode == MidiInputMode::mpe)
    {
        pressure[(size_t)channel] = (float)message.getChannelPressureValue() * (1.0f / 127.0f);
        for (int s = 0; s < stringCount; ++s)
            if (owner[(size_t)s] == channel)
                bank.setFingerVibrato (s, pressure[(size_t)channel] * deepestFingerVibrato);
        return true;
    }
    // False leaves the message to the caller, as with channel pressure in string-per-channel mode.
    return false;
}
} // namespace dunmere
