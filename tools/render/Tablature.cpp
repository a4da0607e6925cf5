#include "Tablature.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace dunmere
{
namespace
{
constexpr double chordWindowSeconds = 0.03; // onsets closer than this share a column
constexpr int lineWidth = 78;               // characters per system, for a terminal or a forum post
constexpr double defaultMicrosecondsPerQuarter = 500000.0;
constexpr int defaultBeatsPerBar = 4;
constexpr int defaultBeatUnit = 4;
// A time signature stores its beat unit as a power of two; the framework
// shifts by the file's byte as it stands, which is undefined from 32 on.
// No notation uses a unit below a 256th note.
constexpr int largestBeatUnitExponent = 8;

int guitarString (int stringIndex) { return stringCount - stringIndex; } // 1 = high E ... 6 = low E

juce::String seconds (uint64_t sample, double sampleRate) { return juce::String ((double)sample / sampleRate, 6); }

const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

void TablatureRecorder::collect (const NotePlacementLog& log)
{
    for (; nextIndex < log.finishedCount(); ++nextIndex)
    {
        if (const auto* note = log.finished (nextIndex))
            collected.push_back (*note);
        else
            complete = false;
    }
}

std::vector<PlacedNote> TablatureRecorder::notes() const
{
    auto sorted = collected;
    std::stable_sort (sorted.begin(),
                      sorted.end(),
                      [] (const PlacedNote& a, const PlacedNote& b)
                      { return a.onsetSample != b.onsetSample ? a.onsetSample < b.onsetSample : a.stringIndex > b.stringIndex; });
    return sorted;
}

juce::String fretText (const PlacedNote& note)
{
    auto fret = [] (int f) { return f < 0 ? "(" + juce::String (f) + ")" : juce::String (f); };
    const auto glide = note.endFret > note.startFret ? "/" : "\\";
    if (note.how == NoteStart::legatoGlide)
        return note.endFret == note.startFret ? fret (note.endFret) : glide + fret (note.endFret);
    if (note.endFret != note.startFret)
        return fret (note.startFret) + glide + fret (note.endFret);
    return fret (note.startFret);
}

juce::String tablatureCsv (const std::vector<PlacedNote>& notes, const TablatureSetting& setting)
{
    juce::String csv ("onset,end,note,string,fret,velocity,articulation,how\n");
    for (const auto& n : notes)
    {
        auto fret = fretText (n);
        if (fret.containsChar ('(')) // a plain number in the table
            fret = fret.removeCharacters ("()");
        const auto articulation = juce::isPositiveAndBelow (n.articulation, setting.articulationNames.size()) ? setting.articulationNames[n.articulation]
                                                                                                              : juce::String (n.articulation);
        csv << seconds (n.onsetSample, setting.sampleRate) << "," << seconds (n.endSample, setting.sampleRate) << "," << n.note << ","
            << guitarString (n.stringIndex) << "," << fret << "," << juce::roundToInt (n.velocity * 127.0f) << "," << articulation << ","
            << describe (n.how).name << "\n";
    }
    return csv;
}

std::vector<double> barStartsOf (const juce::MidiFile& file, double lengthSeconds)
{
    const auto ticksPerQuarter = (double)file.getTimeFormat();
    if (ticksPerQuarter <= 0.0)
        return {};

    juce::MidiMessageSequence tempi, signatures;
    file.findAllTempoEvents (tempi);
    file.findAllTimeSigEvents (signatures);

    // Seconds at a tick, through the tempo changes before it.
    auto secondsAt = [&] (double tick)
    {
        auto seconds = 0.0;
        auto lastTick = 0.0;
        auto perQuarter = defaultMicrosecondsPerQuarter;
        for (const auto* e : tempi)
        {
            const auto t = e->message.getTimeStamp();
            if (t > tick)
                break;
            seconds += (t - lastTick) / ticksPerQuarter * perQuarter * 1e-6;
            lastTick = t;
            perQuarter = e->message.getTempoSecondsPerQuarterNote() * 1e6;
        }
        return seconds + (tick - lastTick) / ticksPerQuarter * perQuarter * 1e-6;
    };

    std::vector<double> starts;
    auto numerator = defaultBeatsPerBar;
    auto denominator = defaultBeatUnit;
    auto signatureIndex = 0;
    for (auto tick = 0.0;;)
    {
        while (signatureIndex < signatures.getNumEvents() && signatures.getEventPointer (signatureIndex)->message.getTimeStamp() <= tick)
        {
            const auto& signature = signatures.getEventPointer (signatureIndex)->message;
            if (signature.getMetaEventLength() >= 2 && signature.getMetaEventData()[1] <= largestBeatUnitExponent)
                signature.getTimeSignatureInfo (numerator, denominator);
            ++signatureIndex;
        }
        const auto at = secondsAt (tick);
        if (at > lengthSeconds || starts.size() > 100000)
            break;
        starts.push_back (at);
        tick += ticksPerQuarter * 4.0 * std::max (1, numerator) / std::max (1, denominator);
    }
    return starts;
}

juce::String tablatureText (const std::vector<PlacedNote>& notes, const std::vector<double>& barStarts, const TablatureSetting& setting)
{
    // Columns: groups of onsets, a string taken twice starting a new column.
    struct Column
    {
        double onset = 0.0;
        std::map<int, juce::String> frets; // by string index
        bool barBefore = false;
    };
    std::vector<Column> columns;
    size_t nextBar = 1; // the first bar starts at 0 and needs no line
    for (const auto& n : notes)
    {
        const auto onset = (double)n.onsetSample / setting.sampleRate;
        auto bar = false;
        while (nextBar < barStarts.size() && barStarts[nextBar] <= onset + 1e-9)
        {
            bar = true;
            ++nextBar;
        }
        if (bar || columns.empty() || onset - columns.back().onset > chordWindowSeconds || columns.back().frets.count (n.stringIndex) != 0)
            columns.push_back ({ onset, {}, bar });
        columns.back().frets[n.stringIndex] = fretText (n);
    }

    std::array<juce::String, stringCount> labels;
    auto labelWidth = 1;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto name = juce::String (noteNames[(setting.nutNotes[(size_t)s] % 12 + 12) % 12]);
        labels[(size_t)s] = s == stringCount - 1 && name == labels[0] ? name.toLowerCase() : name;
        labelWidth = std::max (labelWidth, labels[(size_t)s].length());
    }

    juce::String text;
    text << "Tuning: " << setting.tuningName;
    if (setting.capoFret > 0)
        text << ", capo at fret " << setting.capoFret;
    text << "\n\n";

    std::array<juce::String, stringCount> lines;
    auto startSystem = [&]
    {
        for (int s = 0; s < stringCount; ++s)
            lines[(size_t)s] = labels[(size_t)s].paddedRight (' ', labelWidth) + "|-";
    };
    auto endSystem = [&]
    {
        for (int s = stringCount; --s >= 0;)
            text << lines[(size_t)s] << "|\n";
        text << "\n";
    };

    startSystem();
    for (const auto& column : columns)
    {
        auto width = 1;
        for (const auto& [s, fret] : column.frets)
            width = std::max (width, fret.length());

        if (lines[0].length() + width + 3 > lineWidth)
        {
            endSystem();
            startSystem();
        }
        else if (column.barBefore)
        {
            for (auto& line : lines)
                line << "|-";
        }

        for (int s = 0; s < stringCount; ++s)
        {
            const auto found = column.frets.find (s);
            const auto cell = found != column.frets.end() ? found->second : juce::String();
            lines[(size_t)s] << cell.paddedRight ('-', width) << "-";
        }
    }
    endSystem();
    return text;
}
} // namespace dunmere
