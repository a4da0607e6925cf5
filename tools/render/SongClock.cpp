/*
 * Turns a MIDI file's tempo events into a list of moments where the tempo changes, and answers
 * play head queries from that list. The renderer moves the clock by hand; a query finds the change
 * in force at that time and counts on from it in a straight line.
 */
#include "SongClock.h"

#include <algorithm>

namespace dunmere
{
namespace
{
constexpr double secondsPerMinute = 60.0;
} // namespace

std::vector<TempoChange> tempoMapOf (const juce::MidiFile& file)
{
    std::vector<TempoChange> map { TempoChange {} };
    const auto ticksPerQuarter = (double)file.getTimeFormat();
    if (ticksPerQuarter <= 0.0)
        return map;

    juce::MidiMessageSequence tempi;
    file.findAllTempoEvents (tempi);
    auto lastTick = 0.0;
    for (const auto* event : tempi)
    {
        // Ticks are held from running backwards, so the map stays in order for the binary search
        // in getPosition.
        const auto tick = std::max (lastTick, event->message.getTimeStamp());
        const auto secondsPerQuarter = event->message.getTempoSecondsPerQuarterNote();
        if (secondsPerQuarter <= 0.0)
            continue;

        const auto& last = map.back();
        const auto quarterNotes = last.quarterNotes + (tick - lastTick) / ticksPerQuarter;
        // With 480 ticks per quarter, a first change at tick 960 lies 2 quarter notes in, which at
        // 120 beats per minute is 1 second.
        const auto seconds = last.seconds + (quarterNotes - last.quarterNotes) * secondsPerMinute / last.beatsPerMinute;
        const TempoChange change { seconds, quarterNotes, secondsPerMinute / secondsPerQuarter };
        // This also lets a tempo at tick 0 replace the default entry the map begins with.
        if (!(tick > lastTick))
            map.back() = change; // a later tempo at the same moment wins
        else
            map.push_back (change);
        lastTick = tick;
    }
    return map;
}

SongClock::SongClock (std::vector<TempoChange> tempoMap) :
    tempi (std::move (tempoMap))
{
    // getPosition reads the first entry unconditionally, so the list must not be empty.
    if (tempi.empty())
        tempi.push_back ({});
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SongClock::getPosition() const
{
    // Finds the first change after now, so the one before it is in force; a change exactly at now
    // already counts.
    const auto after = std::upper_bound (tempi.begin(), tempi.end(), now, [] (double t, const TempoChange& change) { return t < change.seconds; });
    const auto& tempo = after == tempi.begin() ? tempi.front() : *(after - 1);

    PositionInfo position;
    position.setIsPlaying (true);
    position.setTimeInSeconds (now);
    position.setBpm (tempo.beatsPerMinute);
    position.setPpqPosition (tempo.quarterNotes + (now - tempo.seconds) * tempo.beatsPerMinute / secondsPerMinute);
    return position;
}
} // namespace dunmere
