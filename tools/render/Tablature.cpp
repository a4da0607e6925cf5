/*
 * Records the notes a render placed on the strings and writes them out as a table or as text
 * tablature. The recorder gathers finished notes during the render and sorts them on request; the
 * writers take that sorted list and the setting, and keep no state between calls. Bar starts are
 * worked out separately from the MIDI file's ticks, and an empty list of them means tablature
 * without bar lines. The text is built in stages: notes become columns, columns become pieces, and
 * pieces are laid into systems of limited width.
 */
#include "Tablature.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/playing/Chord.h"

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

constexpr int emptyBarDashes = 4; // a bar without notes
constexpr double smallestBendSemitones = 0.5;
const char* const downArrow = "\xe2\x86\x93"; // U+2193
const char* const upArrow = "\xe2\x86\x91";   // U+2191

// The signs in the order the legend lists them.
enum class Sign
{
    hammerOn,
    pullOff,
    slideUp,
    slideDown,
    bend,
    release,
    vibrato,
    dead,
    harmonic,
    slackened,
    palmMute,
    downStroke,
    upStroke,
    count
};

struct SignLegend
{
    const char* sign; // UTF-8
    const char* meaning;
};

// Looked up by casting a Sign to an index, so the rows must keep the enum's order. A row left out
// at the end would still compile and leave null pointers.
const std::array<SignLegend, (size_t)Sign::count> signLegends { {
    { "h", "hammer-on: the next fret sounds without a new stroke" },
    { "p", "pull-off: a lower fret sounds without a new stroke" },
    { "/", "slide up" },
    { "\\", "slide down, or off the note" },
    { "b", "bend: 7b9 is fret 7 bent up to sound as fret 9" },
    { "r", "release of a bend back to the fret after it" },
    { "~", "vibrato" },
    { "x", "dead note" },
    { "<>", "natural harmonic over the fret: <12>" },
    { "()", "string let down below its tuning, by that many frets" },
    { "PM", "palm mute, over the notes it lasts for" },
    { "\xe2\x86\x93", "down stroke, from the low string" },
    { "\xe2\x86\x91", "up stroke, from the high string" },
} };

const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

// Reads on from the index the last call reached, so no note is taken twice. A null entry is a note
// the log no longer holds; it is skipped and marks the recording incomplete for good.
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
    // Stable, so notes with the same onset and string keep the order in which they were collected.
    std::stable_sort (sorted.begin(),
                      sorted.end(),
                      [] (const PlacedNote& a, const PlacedNote& b)
                      { return a.onsetSample != b.onsetSample ? a.onsetSample < b.onsetSample : a.stringIndex > b.stringIndex; });
    return sorted;
}

juce::String fretText (const PlacedNote& note)
{
    // A negative fret is written in brackets: -2 becomes "(-2)". tablatureCsv and cellOf look for
    // the bracket in the finished text.
    auto fret = [] (int f) { return f < 0 ? "(" + juce::String (f) + ")" : juce::String (f); };
    const auto glide = note.endFret > note.startFret ? "/" : "\\";
    // A legato glide names only the fret it arrives at: from 5 to 7 it gives "/7", where a note
    // with a stroke of its own gives "5/7".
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
        // An articulation the setting has no name for is written as its number.
        const auto articulation = juce::isPositiveAndBelow (n.articulation, setting.articulationNames.size()) ? setting.articulationNames[n.articulation]
                                                                                                              : juce::String (n.articulation);
        // The fields must follow the order of the header row. Velocity is scaled by 127, so 0.5 is
        // written as 64.
        csv << seconds (n.onsetSample, setting.sampleRate) << "," << seconds (n.endSample, setting.sampleRate) << "," << n.note << ","
            << guitarString (n.stringIndex) << "," << fret << "," << juce::roundToInt (n.velocity * 127.0f) << "," << articulation << ","
            << describe (n.how).name << "\n";
    }
    return csv;
}

std::vector<Bar> barsOf (const juce::MidiFile& file, double lengthSeconds)
{
    const auto ticksPerQuarter = (double)file.getTimeFormat();
    // SMPTE timing shows as a negative format here, and without ticks per quarter there is nothing
    // to measure bars with.
    if (ticksPerQuarter <= 0.0)
        return {};

    juce::MidiMessageSequence tempi, signatures;
    file.findAllTempoEvents (tempi);
    file.findAllTimeSigEvents (signatures);

    // Seconds at a tick, through the tempo changes before it, and the
    // tempo there.
    auto secondsAt = [&] (double tick, double& secondsPerQuarter)
    {
        auto seconds = 0.0;
        auto lastTick = 0.0;
        auto perQuarter = defaultMicrosecondsPerQuarter;
        for (const auto* e : tempi)
        {
            const auto t = e->message.getTimeStamp();
            if (t > tick)
                break;
            // With 480 ticks per quarter and a change to 1 second per quarter at tick 480, tick
            // 960 lies at 0.5 + 1.0 = 1.5 seconds. The walk starts from the beginning on each
            // call, so calls do not depend on each other.
            seconds += (t - lastTick) / ticksPerQuarter * perQuarter * 1e-6;
            lastTick = t;
            perQuarter = e->message.getTempoSecondsPerQuarterNote() * 1e6;
        }
        secondsPerQuarter = perQuarter * 1e-6;
        return seconds + (tick - lastTick) / ticksPerQuarter * perQuarter * 1e-6;
    };

    std::vector<Bar> bars;
    auto numerator = defaultBeatsPerBar;
    auto denominator = defaultBeatUnit;
    auto signatureIndex = 0;
    // Steps from bar to bar in ticks, where bar lengths are exact, and converts only the starts to
    // seconds. The loop ends at the first bar that would start after the length given, or at the
    // cap on the number of bars.
    for (auto tick = 0.0;;)
    {
        // A signature takes effect at the first bar start at or after its tick, so one placed
        // inside a bar waits for the next. When several are due, the last usable one wins.
        while (signatureIndex < signatures.getNumEvents() && signatures.getEventPointer (signatureIndex)->message.getTimeStamp() <= tick)
        {
            const auto& signature = signatures.getEventPointer (signatureIndex)->message;
            // The length is checked before the second byte is read. A signature that fails the
            // test is passed over and the one before it stays in force.
            if (signature.getMetaEventLength() >= 2 && signature.getMetaEventData()[1] <= largestBeatUnitExponent)
                signature.getTimeSignatureInfo (numerator, denominator);
            ++signatureIndex;
        }
        Bar bar;
        bar.startSeconds = secondsAt (tick, bar.secondsPerQuarter);
        if (bar.startSeconds > lengthSeconds || bars.size() > 100000)
            break;
        // A numerator of 0 would give a bar without length, and the tick would never move on.
        bar.beats = std::max (1, numerator);
        bar.beatUnit = std::max (1, denominator);
        bars.push_back (bar);
        // A 6/8 bar with 480 ticks per quarter lasts 480 * 4 * 6 / 8 = 1440 ticks.
        tick += ticksPerQuarter * 4.0 * bar.beats / bar.beatUnit;
    }
    return bars;
}

std::vector<double> barStartsOf (const juce::MidiFile& file, double lengthSeconds)
{
    std::vector<double> starts;
    for (const auto& bar : barsOf (file, lengthSeconds))
        starts.push_back (bar.startSeconds);
    return starts;
}

// The bend is measured from where the wheel stood at the onset, so a wheel already held up does
// not count as one. The wheel's values must be in order of sample, because the search stops at the
// first one at or after the note's end.
NoteBend bendOf (const PlacedNote& note, const TablatureSetting& setting)
{
    // The wheel's value when the note starts, then its highest point while
    // it sounds, then whether it came back down after that.
    auto atOnset = 0.0;
    auto highest = 0.0;
    auto releasedAfterHighest = false;
    auto sounding = false;
    for (const auto& [sample, semitones] : setting.wheelSemitones)
    {
        if (sample >= note.endSample)
            break;
        if (sample <= note.onsetSample)
        {
            atOnset = semitones;
            continue;
        }
        if (!sounding)
        {
            sounding = true;
            // The height starts from the value at the onset, so a wheel that only moves down gives
            // no bend.
            highest = atOnset;
        }
        if (semitones > highest)
        {
            highest = semitones;
            // A new height cancels an earlier release: up, back and then higher still reads as a
            // bend that was held.
            releasedAfterHighest = false;
        }
        else if (semitones < highest - smallestBendSemitones)
            releasedAfterHighest = true;
    }
    if (!sounding || highest - atOnset < smallestBendSemitones)
        return {};
    // On fret 7, a wheel going 0, 2, 0 gives target fret 9 and released, since 0 lies more than
    // half a semitone below 2. The smallest bend accepted, 0.5, already rounds to one fret, so the
    // target is above the note's own fret.
    return { true, note.endFret + (int)std::lround (highest - atOnset), releasedAfterHighest };
}

// Needs the notes in order of onset, as TablatureRecorder::notes returns them: a note is only
// compared with the newest column, and the bars are walked forward once.
juce::String tablatureText (const std::vector<PlacedNote>& notes, const std::vector<double>& barStarts, const TablatureSetting& setting)
{
    // Filled while the cells and columns are made. The set keeps the enum's order, so the legend
    // needs no sorting.
    std::set<Sign> used;
    auto cellOf = [&] (const PlacedNote& n)
    {
        // A dead note leaves early, so it shows no fret, bend or vibrato.
        if (n.articulation == Articulation::deadNote)
        {
            used.insert (Sign::dead);
            return juce::String ("x");
        }
        juce::String cell;
        // A legato note becomes a hammer-on or pull-off unless its articulation is a legato slide:
        // from 5 to 7 it is "h7", while the slide goes through fretText and is "/7".
        if (n.how == NoteStart::legatoGlide && n.articulation != Articulation::legatoSlide && n.endFret != n.startFret)
        {
            used.insert (n.endFret > n.startFret ? Sign::hammerOn : Sign::pullOff);
            cell = (n.endFret > n.startFret ? "h" : "p") + juce::String (n.endFret);
        }
        else
        {
            cell = fretText (n);
            if (cell.containsChar ('/'))
                used.insert (Sign::slideUp);
            if (cell.containsChar ('\\'))
                used.insert (Sign::slideDown);
            if (cell.containsChar ('('))
                used.insert (Sign::slackened);
        }
        if (n.articulation == Articulation::naturalHarmonics)
        {
            used.insert (Sign::harmonic);
            cell = "<" + cell + ">";
        }
        // The signs are appended in reading order, so a bent, released note with vibrato on fret 7
        // can come out as "7b9r7~".
        if (const auto bend = bendOf (n, setting); bend.bent)
        {
            used.insert (Sign::bend);
            cell << "b" << bend.targetFret;
            if (bend.released)
            {
                used.insert (Sign::release);
                cell << "r" << n.endFret;
            }
        }
        if (n.articulation == Articulation::vibrato)
        {
            used.insert (Sign::vibrato);
            cell << "~";
        }
        return cell;
    };

    // Columns: groups of onsets, a string taken twice starting a new column.
    struct Column
    {
        double onset = 0.0;
        size_t bar = 0;
        std::map<int, juce::String> cells; // by string index
        std::vector<const PlacedNote*> notes;
        juce::String chordName;
        juce::String stroke;
        bool palmMuted = false;
    };
    std::vector<Column> columns;
    for (const auto& n : notes)
    {
        const auto onset = (double)n.onsetSample / setting.sampleRate;
        // The bar is the last one starting at or before the onset: with starts 0 and 2, an onset
        // at 2.0 falls in bar 1. The small allowance keeps rounding from pushing a note on the bar
        // line into the bar before. Onsets ahead of the first bar, and lists without bars, give
        // bar 0.
        const auto bar = (size_t)std::max<std::ptrdiff_t> (0, std::upper_bound (barStarts.begin(), barStarts.end(), onset + 1e-9) - barStarts.begin() - 1);
        // The window is measured from the column's first onset, not from the previous note: onsets
        // at 0, 0.02 and 0.04 seconds make two columns. A second note on the same string must
        // start a new column, or it would overwrite the first one's cell.
        if (columns.empty() || bar != columns.back().bar || onset - columns.back().onset > chordWindowSeconds ||
            columns.back().cells.count (n.stringIndex) != 0)
            columns.push_back ({ onset, bar, {}, {}, {}, {}, false });
        columns.back().cells[n.stringIndex] = cellOf (n);
        columns.back().notes.push_back (&n);
    }

    // A stroke that misses the low strings changes a chord's bass, not the
    // chord: a name is written when the root or the quality changes.
    Chord lastChord;
    for (auto& column : columns)
    {
        std::vector<int> held;
        const PlacedNote* lowest = nullptr;
        const PlacedNote* highest = nullptr;
        auto strummed = 0;
        for (const auto* n : column.notes)
        {
            held.push_back (n->note);
            column.palmMuted = column.palmMuted || n->articulation == Articulation::palmMute;
            // Only strummed notes decide the stroke's direction; the others still count towards
            // the chord and the palm mute.
            if (n->how != NoteStart::strummed)
                continue;
            ++strummed;
            if (lowest == nullptr || n->stringIndex < lowest->stringIndex)
                lowest = n;
            if (highest == nullptr || n->stringIndex > highest->stringIndex)
                highest = n;
        }
        if (column.palmMuted)
            used.insert (Sign::palmMute);
        // Equal onsets tell no direction, so such a column gets no arrow.
        if (strummed >= 2 && lowest->onsetSample != highest->onsetSample)
        {
            const auto down = lowest->onsetSample < highest->onsetSample; // a down stroke meets the low strings first
            used.insert (down ? Sign::downStroke : Sign::upStroke);
            column.stroke = juce::String (juce::CharPointer_UTF8 (down ? downArrow : upArrow));
        }
        if (held.size() >= 2)
        {
            const auto chord = Chord::recognise (held.data(), (int)held.size());
            if (chord.isChord() && (!lastChord.isChord() || chord.rootPitchClass() != lastChord.rootPitchClass() || chord.quality() != lastChord.quality()))
                column.chordName = juce::String (chord.name().data());
            // Remembered even when no name was written. Columns that form no chord leave it alone,
            // so the same chord after a single-note run is not named again.
            if (chord.isChord())
                lastChord = chord;
        }
    }

    std::array<juce::String, stringCount> labels;
    auto labelWidth = 1;
    for (int s = 0; s < stringCount; ++s)
    {
        // The double remainder keeps the index in range for notes below zero.
        const auto name = juce::String (noteNames[(setting.nutNotes[(size_t)s] % 12 + 12) % 12]);
        // When the outer strings share a name the high one is written small: in the default tuning
        // 40 and 64 are both E, so the top line is labelled "e".
        labels[(size_t)s] = s == stringCount - 1 && name == labels[0] ? name.toLowerCase() : name;
        labelWidth = std::max (labelWidth, labels[(size_t)s].length());
    }

    // The text of the staff in pieces that a line may end after: one per
    // bar, or one per column for a file without bars. Over the staff, from
    // the top: chord names, strokes, palm mutes.
    enum Over
    {
        chordLine,
        strokeLine,
        palmMuteLine,
        overLines
    };
    struct Piece
    {
        std::array<juce::String, stringCount> strings;
        std::array<juce::String, overLines> over;
        bool startsWithPalmMute = false;
    };
    std::vector<Piece> pieces;
    const auto hasBars = !barStarts.empty();
    // Bars after the last note are not written. Without notes the loop still runs once, which
    // draws one empty bar if the file has bars.
    const auto lastBar = columns.empty() ? 0 : columns.back().bar;
    for (size_t bar = 0, c = 0; bar <= lastBar; ++bar)
    {
        Piece piece;
        for (auto& line : piece.strings)
            line = "-";
        for (auto& line : piece.over)
            line = " ";
        // The next column belongs to a later bar, or there is none left, so this bar is drawn with
        // dashes only.
        if (c == columns.size() || columns[c].bar != bar)
        {
            for (auto& line : piece.strings)
                line << juce::String::repeatedString ("-", emptyBarDashes);
            for (auto& line : piece.over)
                line << juce::String::repeatedString (" ", emptyBarDashes);
        }
        for (; c < columns.size() && columns[c].bar == bar; ++c)
        {
            const auto& column = columns[c];
            const auto palmMuteGoesOn = column.palmMuted && c > 0 && columns[c - 1].palmMuted;
            // A length of 1 means only the leading dash has been written, so this is the first
            // column of the piece.
            if (piece.strings[0].length() == 1)
                piece.startsWithPalmMute = palmMuteGoesOn;
            // All strings get the width of the widest cell, so they stay aligned: beside a "10", a
            // "7" is written "7-". One more dash separates the columns.
            auto width = std::max (1, column.stroke.length());
            for (const auto& [s, cell] : column.cells)
                width = std::max (width, cell.length());
            for (int s = 0; s < stringCount; ++s)
            {
                const auto found = column.cells.find (s);
                piece.strings[(size_t)s] << (found != column.cells.end() ? found->second : juce::String()).paddedRight ('-', width) << "-";
            }
            // A chord name may run on over the next cells, never into another.
            auto& chords = piece.over[chordLine];
            // The position where this column began, since its width and separator have just been
            // added.
            const auto at = piece.strings[0].length() - width - 1;
            if (column.chordName.isNotEmpty())
                chords = (chords.length() <= at ? chords.paddedRight (' ', at) : chords + " ") + column.chordName;
            chords = chords.paddedRight (' ', piece.strings[0].length());
            piece.over[strokeLine] << column.stroke.paddedRight (' ', width + 1);
            if (!column.palmMuted)
                piece.over[palmMuteLine] << juce::String::repeatedString (" ", width + 1);
            else
                piece.over[palmMuteLine] << juce::String (palmMuteGoesOn ? "" : "PM").paddedRight ('-', width + 1);
            // Without bars each column is a piece of its own, so a line may end after any of them.
            // The piece is then emptied for the next.
            if (!hasBars)
            {
                pieces.push_back (piece);
                for (auto& line : piece.strings)
                    line = {};
                for (auto& line : piece.over)
                    line = {};
            }
        }
        if (hasBars)
            pieces.push_back (piece);
    }

    juce::String text;
    text << "Tuning: " << setting.tuningName;
    if (setting.capoFret > 0)
        text << ", capo at fret " << setting.capoFret;
    text << "\n\n";

    std::array<juce::String, stringCount> lines;
    std::array<juce::String, overLines> overs;
    auto startSystem = [&]
    {
        for (int s = 0; s < stringCount; ++s)
            lines[(size_t)s] = labels[(size_t)s].paddedRight (' ', labelWidth) + "|";
        for (auto& line : overs)
            line = juce::String::repeatedString (" ", labelWidth + 1);
    };
    auto endSystem = [&]
    {
        // Lines over the staff that hold only spaces are dropped, so a system without chords or
        // strokes has no blank rows above it.
        for (const auto& line : overs)
            if (line.trim().isNotEmpty())
                text << line.trimEnd() << "\n";
        // The highest index is the high string, which tablature shows on top.
        for (int s = stringCount; --s >= 0;)
            text << lines[(size_t)s] << "|\n";
        text << "\n";
    };

    startSystem();
    auto empty = true;
    for (const auto& piece : pieces)
    {
        const auto separator = hasBars && !empty ? 1 : 0;
        // Counts the bar line before the piece and the one that closes the system: 60 + 1 + 17 + 1
        // = 79 is over 78 and wraps. A piece too long for any line is still written whole, because
        // an empty line takes whatever comes.
        if (!empty && lines[0].length() + separator + piece.strings[0].length() + 1 > lineWidth)
        {
            endSystem();
            startSystem();
            empty = true;
        }
        for (auto& line : overs)
            line = line.paddedRight (' ', lines[0].length());
        if (hasBars && !empty)
        {
            for (auto& line : lines)
                line << "|";
            const auto palmMuteCarries = piece.startsWithPalmMute;
            // A dash instead of a space carries a palm mute span across the bar line.
            for (int o = 0; o < overLines; ++o)
                overs[(size_t)o] << (o == palmMuteLine && palmMuteCarries ? "-" : " ");
        }
        auto over = piece.over;
        // Position 0 is the blank over the leading dash, so the letters replace the first two
        // dashes of the span.
        if (empty && piece.startsWithPalmMute) // a new line names the span again
            over[palmMuteLine] = over[palmMuteLine].replaceSection (1, 2, "PM");
        for (int s = 0; s < stringCount; ++s)
            lines[(size_t)s] << piece.strings[(size_t)s];
        for (int o = 0; o < overLines; ++o)
            overs[(size_t)o] << over[(size_t)o];
        empty = false;
    }
    // The loop closes a system only when it wraps, so the last one is closed here.
    endSystem();

    if (!used.empty())
    {
        text << "Signs:\n";
        for (const auto sign : used)
        {
            const auto& legend = signLegends[(size_t)sign];
            text << "  " << juce::String (juce::CharPointer_UTF8 (legend.sign)).paddedRight (' ', 5) << legend.meaning << "\n";
        }
    }
    return text;
}
} // namespace dunmere
