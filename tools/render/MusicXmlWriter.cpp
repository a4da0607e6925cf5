/*
 * Places notes on a grid of sixteenths and builds the XML tree of a tablature score from them.
 * First the bars are extended to cover the last note and given integer start positions, then the
 * notes are gathered into chords at such positions, and then the measures are written in order,
 * with rests in the gaps. Chords and bars share one integer time axis, so their positions compare
 * directly. The notes have to arrive in order of onset, and the caller's vector has to stay in
 * place meanwhile, because the chords hold pointers into it.
 */
#include "MusicXmlWriter.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace dunmere
{
namespace
{
constexpr int divisionsPerQuarter = 4; // the grid: a sixteenth note
constexpr int sixteenthsPerWhole = 16;

// Indexed by pitch class together with alters, so the two tables have to stay in step. The black
// keys are spelled as sharps: pitch class 10 is A with alter 1.
const char* const steps[] { "C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B" };
constexpr int alters[] { 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0 };

// Lengths in sixteenths a note can be written as, longest first, with their
// type and whether they are dotted.
struct WrittenLength
{
    int sixteenths;
    const char* type;
    bool dotted;
};
// The order matters: the writer takes the first entry that fits, so 7 sixteenths become a dotted
// quarter and a 16th. The closing entry of 1 makes sure that something fits while a sixteenth is
// left.
constexpr WrittenLength writtenLengths[] { { 16, "whole", false },  { 12, "half", true },  { 8, "half", false },   { 6, "quarter", true },
                                           { 4, "quarter", false }, { 3, "eighth", true }, { 2, "eighth", false }, { 1, "16th", false } };

// The step, alter and octave of a MIDI note, as "step" or "tuning-step".
void addPitchOf (juce::XmlElement& into, int midiNote, const juce::String& prefix)
{
    // A negative number leaves a negative remainder in C++; adding 12 and reducing again keeps the
    // table index within 0 to 11.
    const auto pitchClass = (midiNote % 12 + 12) % 12;
    into.createNewChildElement (prefix + "step")->addTextElement (steps[pitchClass]);
    if (alters[pitchClass] != 0)
        into.createNewChildElement (prefix + "alter")->addTextElement (juce::String (alters[pitchClass]));
    into.createNewChildElement (prefix + "octave")->addTextElement (juce::String (midiNote / 12 - 1));
}

juce::XmlElement& childOf (juce::XmlElement& parent, const char* name)
{
    if (auto* found = parent.getChildByName (name))
        return *found;
    return *parent.createNewChildElement (name);
}

// A chord (or a single note) on the grid, in sixteenths from the start.
struct Onset
{
    int start = 0;
    int length = 1;
    std::vector<const PlacedNote*> notes;
};
} // namespace

// Outside legato the higher fret wins: going from 5 to 7 or from 7 to 5 is written at 7 either
// way. A legatoGlide note is written where it ends, so a pull-off from 7 to 5 shows 5. The score
// takes both pitch and fret number from here, so the two agree.
int writtenFret (const PlacedNote& note) { return note.endFret < note.startFret && note.how != NoteStart::legatoGlide ? note.startFret : note.endFret; }

juce::String musicXmlOf (const std::vector<PlacedNote>& notes, const std::vector<Bar>& barsOfFile, const TablatureSetting& setting)
{
    // The file's bars, its last metre going on until the last note ends.
    auto bars = barsOfFile;
    if (bars.empty())
        bars.push_back ({});
    // In sixteenths: 3/4 gives 3 * 16 / 4 = 12 and 7/8 gives 14. The minimum of 1 keeps a bar from
    // having no length, which the extending loop below needs to move on.
    auto lengthOf = [] (const Bar& bar) { return std::max (1, (int)std::lround ((double)bar.beats * sixteenthsPerWhole / bar.beatUnit)); };
    auto secondsOf = [&] (const Bar& bar) { return lengthOf (bar) * bar.secondsPerQuarter / divisionsPerQuarter; };
    auto lastEndSeconds = 0.0;
    for (const auto& n : notes)
        lastEndSeconds = std::max (lastEndSeconds, (double)n.endSample / setting.sampleRate);
    // Equality counts, so an end exactly on the last bar line adds one more bar: with one 4/4 bar
    // from 0 s at 0.5 s per quarter, an end at 4.0 s adds bars at 2 s and 4 s. A bar that starts
    // at or after scoreEnd is not written.
    while (bars.back().startSeconds + secondsOf (bars.back()) <= lastEndSeconds)
    {
        auto next = bars.back();
        next.startSeconds += secondsOf (next);
        bars.push_back (next);
    }
    std::vector<int> barStartUnits { 0 };
    for (const auto& bar : bars)
        barStartUnits.push_back (barStartUnits.back() + lengthOf (bar));

    // The grid position of a moment, in the bar it falls in.
    auto unitAt = [&] (double seconds)
    {
        size_t b = 0;
        while (b + 1 < bars.size() && bars[b + 1].startSeconds <= seconds)
            ++b;
        // Measured at this bar's own tempo: 0.6 s into a bar at 0.5 s per quarter is 4.8
        // sixteenths, rounded to 5.
        const auto unit = (int)std::lround ((seconds - bars[b].startSeconds) / bars[b].secondsPerQuarter * divisionsPerQuarter);
        // A moment late in a bar can round up to the next bar's start but no further. Without the
        // clamp, a bar whose length in seconds does not match its metre and tempo would push notes
        // into later bars and break the order of positions.
        return barStartUnits[b] + std::clamp (unit, 0, lengthOf (bars[b]));
    };

    std::vector<Onset> onsets;
    for (const auto& n : notes)
    {
        const auto start = unitAt ((double)n.onsetSample / setting.sampleRate);
        const auto end = std::max (start + 1, unitAt ((double)n.endSample / setting.sampleRate));
        // Compares with the latest onset alone, which is why the notes need to come in order of
        // time.
        if (onsets.empty() || onsets.back().start != start)
            onsets.push_back ({ start, end - start, {} });
        // A string struck twice on one grid point keeps its first note.
        if (std::none_of (onsets.back().notes.begin(), onsets.back().notes.end(), [&] (const PlacedNote* p) { return p->stringIndex == n.stringIndex; }))
        {
            onsets.back().notes.push_back (&n);
            onsets.back().length = std::max (onsets.back().length, end - start);
        }
    }
    // The part has one voice, so a chord may not run into the next one: starts 0 and 3 with a
    // length of 8 leave 3. With starts in increasing order, at least one sixteenth remains.
    for (size_t i = 0; i + 1 < onsets.size(); ++i)
        onsets[i].length = std::min (onsets[i].length, onsets[i + 1].start - onsets[i].start);
    // With no notes this is 1, enough for the loop below to write the first bar as a rest.
    const auto scoreEnd = onsets.empty() ? 1 : onsets.back().start + onsets.back().length;

    juce::XmlElement score ("score-partwise");
    score.setAttribute ("version", "3.1");
    auto* partList = score.createNewChildElement ("part-list");
    auto* scorePart = partList->createNewChildElement ("score-part");
    scorePart->setAttribute ("id", "P1");
    scorePart->createNewChildElement ("part-name")->addTextElement ("Guitar");
    auto* part = score.createNewChildElement ("part");
    part->setAttribute ("id", "P1");

    // The last note written on each string, where a legato or slide to the
    // next note on it starts.
    std::map<int, juce::XmlElement*> lastOnString;
    size_t nextOnset = 0;
    for (size_t b = 0; b + 1 < barStartUnits.size() && barStartUnits[b] < scoreEnd; ++b)
    {
        auto* measure = part->createNewChildElement ("measure");
        measure->setAttribute ("number", (int)b + 1);
        const auto& bar = bars[b];
        const auto newMetre = b == 0 || bar.beats != bars[b - 1].beats || bar.beatUnit != bars[b - 1].beatUnit;
        if (b == 0 || newMetre)
        {
            // MusicXML fixes the order of these children: divisions, key, time, clef,
            // staff-details. That is why the first bar's extras stand on both sides of the time
            // signature.
            auto* attributes = measure->createNewChildElement ("attributes");
            if (b == 0)
            {
                attributes->createNewChildElement ("divisions")->addTextElement (juce::String (divisionsPerQuarter));
                attributes->createNewChildElement ("key")->createNewChildElement ("fifths")->addTextElement ("0");
            }
            auto* time = attributes->createNewChildElement ("time");
            time->createNewChildElement ("beats")->addTextElement (juce::String (bar.beats));
            time->createNewChildElement ("beat-type")->addTextElement (juce::String (bar.beatUnit));
            if (b == 0)
            {
                auto* clef = attributes->createNewChildElement ("clef");
                clef->createNewChildElement ("sign")->addTextElement ("TAB");
                clef->createNewChildElement ("line")->addTextElement ("5");
                auto* details = attributes->createNewChildElement ("staff-details");
                details->createNewChildElement ("staff-lines")->addTextElement (juce::String (stringCount));
                for (int s = 0; s < stringCount; ++s)
                {
                    auto* tuning = details->createNewChildElement ("staff-tuning");
                    tuning->setAttribute ("line", s + 1); // line 1: the low string
                    addPitchOf (*tuning, setting.nutNotes[(size_t)s], "tuning-");
                }
                if (setting.capoFret > 0)
                    details->createNewChildElement ("capo")->addTextElement (juce::String (setting.capoFret));
            }
        }
        if (b == 0 || std::abs (bar.secondsPerQuarter - bars[b - 1].secondsPerQuarter) > 1e-9)
        {
            // Works in whole hundredths to pick the shorter text: 0.5 s per quarter gives 12000
            // and "120", 0.7 s gives 8571 and "85.71".
            const auto hundredthsPerMinute = juce::roundToInt (6000.0 / bar.secondsPerQuarter);
            const auto perMinute = hundredthsPerMinute % 100 == 0 ? juce::String (hundredthsPerMinute / 100) : juce::String (hundredthsPerMinute / 100.0, 2);
            auto* direction = measure->createNewChildElement ("direction");
            direction->setAttribute ("placement", "above");
            auto* metronome = direction->createNewChildElement ("direction-type")->createNewChildElement ("metronome");
            metronome->createNewChildElement ("beat-unit")->addTextElement ("quarter");
            metronome->createNewChildElement ("per-minute")->addTextElement (perMinute);
            direction->createNewChildElement ("sound")->setAttribute ("tempo", perMinute);
        }

        // Writes one stretch of the bar as a rest or as the onset's chord,
        // in the written lengths it takes, tied to what comes before and after.
        auto write = [&] (const Onset* onset, int length, bool tiedBefore, bool tiedAfter)
        {
            for (auto left = length; left > 0;)
            {
                const auto& piece =
                    *std::find_if (std::begin (writtenLengths), std::end (writtenLengths), [&] (const WrittenLength& w) { return w.sixteenths <= left; });
                left -= piece.sixteenths;
                // True for each piece after the first, as left plus this piece is then below the
                // full length. With length 5 and no outer ties, the quarter gets just a tie out
                // and the 16th just a tie in.
                const auto tieIn = tiedBefore || (left + piece.sixteenths < length);
                const auto tieOut = tiedAfter || left > 0;
                const auto count = onset == nullptr ? 1 : onset->notes.size();
                for (size_t i = 0; i < count; ++i)
                {
                    // The format also fixes the order inside a note: chord, pitch or rest,
                    // duration, tie, voice, type, dot, notehead, notations. A new element has to
                    // be put in its place.
                    auto* note = measure->createNewChildElement ("note");
                    const auto* placed = onset == nullptr ? nullptr : onset->notes[i];
                    if (i > 0)
                        note->createNewChildElement ("chord");
                    if (placed == nullptr)
                        note->createNewChildElement ("rest");
                    else
                        addPitchOf (*note->createNewChildElement ("pitch"), setting.nutNotes[(size_t)placed->stringIndex] + writtenFret (*placed), {});
                    note->createNewChildElement ("duration")->addTextElement (juce::String (piece.sixteenths * divisionsPerQuarter / 4));
                    if (placed != nullptr && tieIn)
                        note->createNewChildElement ("tie")->setAttribute ("type", "stop");
                    if (placed != nullptr && tieOut)
                        note->createNewChildElement ("tie")->setAttribute ("type", "start");
                    note->createNewChildElement ("voice")->addTextElement ("1");
                    note->createNewChildElement ("type")->addTextElement (piece.type);
                    if (piece.dotted)
                        note->createNewChildElement ("dot");
                    if (placed == nullptr)
                        continue;
                    if (placed->articulation == Articulation::deadNote)
                        note->createNewChildElement ("notehead")->addTextElement ("x");

                    auto* notations = note->createNewChildElement ("notations");
                    if (tieIn)
                        notations->createNewChildElement ("tied")->setAttribute ("type", "stop");
                    if (tieOut)
                        notations->createNewChildElement ("tied")->setAttribute ("type", "start");
                    auto* technical = notations->createNewChildElement ("technical");
                    // MusicXML numbers strings from the highest, so index 0, the low string,
                    // becomes stringCount and the last index becomes 1.
                    technical->createNewChildElement ("string")->addTextElement (juce::String (stringCount - placed->stringIndex));
                    technical->createNewChildElement ("fret")->addTextElement (juce::String (writtenFret (*placed)));
                    if (tieIn) // the rest of a note already begun carries only its place
                        continue;

                    // A legato note joins the string's previous note.
                    const auto previous = lastOnString.find (placed->stringIndex);
                    // A chord has one note per string, so the entry found belongs to an earlier
                    // chord. A legato note on a string without one gets no joining mark.
                    if (placed->how == NoteStart::legatoGlide && previous != lastOnString.end())
                    {
                        // Not null: a note enters lastOnString after its notations element was
                        // made.
                        auto* previousNotations = previous->second->getChildByName ("notations");
                        if (placed->articulation == Articulation::legatoSlide || placed->startFret == placed->endFret)
                        {
                            previousNotations->createNewChildElement ("slide")->setAttribute ("type", "start");
                            notations->createNewChildElement ("slide")->setAttribute ("type", "stop");
                        }
                        else
                        {
                            const auto* name = placed->endFret > placed->startFret ? "hammer-on" : "pull-off";
                            auto* start = childOf (*previousNotations, "technical").createNewChildElement (name);
                            start->setAttribute ("type", "start");
                            start->addTextElement (placed->endFret > placed->startFret ? "H" : "P");
                            technical->createNewChildElement (name)->setAttribute ("type", "stop");
                        }
                    }
                    // Reached for the first piece of a note alone, since tied pieces have left the
                    // loop body by now. A later legato mark therefore starts on the piece where
                    // the note began.
                    lastOnString[placed->stringIndex] = note;

                    if (placed->how != NoteStart::legatoGlide && placed->endFret > placed->startFret)
                        childOf (*notations, "articulations").createNewChildElement ("scoop");
                    if (placed->how != NoteStart::legatoGlide && placed->endFret < placed->startFret)
                        childOf (*notations, "articulations").createNewChildElement ("falloff");
                    if (const auto bend = bendOf (*placed, setting); bend.bent)
                    {
                        auto* bendElement = technical->createNewChildElement ("bend");
                        bendElement->createNewChildElement ("bend-alter")->addTextElement (juce::String (bend.targetFret - placed->endFret));
                        if (bend.released)
                            bendElement->createNewChildElement ("release");
                    }
                    if (placed->articulation == Articulation::palmMute)
                        technical->createNewChildElement ("other-technical")->addTextElement ("P.M.");
                    if (placed->articulation == Articulation::naturalHarmonics || placed->articulation == Articulation::pinchHarmonics)
                        technical->createNewChildElement ("harmonic")
                            ->createNewChildElement (placed->articulation == Articulation::naturalHarmonics ? "natural" : "artificial");
                    if (placed->articulation == Articulation::vibrato)
                    {
                        auto* ornaments = notations->createNewChildElement ("ornaments");
                        ornaments->createNewChildElement ("wavy-line")->setAttribute ("type", "start");
                        ornaments->createNewChildElement ("wavy-line")->setAttribute ("type", "stop");
                    }
                    if (placed->how == NoteStart::strummed && count >= 2)
                    {
                        // The grid has put the strummed notes on one point, so the direction is
                        // taken from the unrounded onsets of the lowest and highest strings in the
                        // chord. Equal onsets count as low string first.
                        const auto [low, high] =
                            std::minmax_element (onset->notes.begin(),
                                                 onset->notes.end(),
                                                 [] (const PlacedNote* x, const PlacedNote* y) { return x->stringIndex < y->stringIndex; });
                        // A down stroke meets the low strings first: upwards in pitch.
                        const auto lowFirst = (*low)->onsetSample <= (*high)->onsetSample;
                        notations->createNewChildElement ("arpeggiate")->setAttribute ("direction", lowFirst ? "up" : "down");
                    }
                }
            }
        };

        const auto barStart = barStartUnits[b];
        const auto barEnd = barStartUnits[b + 1];
        // The end of what has been written in this bar. The code below moves it on and fills the
        // gaps with rests, so the durations add up to the bar's length.
        auto position = barStart;
        // A chord begun in an earlier bar goes on into this one.
        if (nextOnset > 0)
        {
            // nextOnset stays put while a chord spans whole bars, so the same chord is found again
            // in each of them.
            const auto& held = onsets[nextOnset - 1];
            if (held.start + held.length > barStart)
            {
                const auto until = std::min (barEnd, held.start + held.length);
                // With 4/4 bars, a chord at 12 of length 12 writes 4 sixteenths in the first bar,
                // tied on, and 24 - 16 = 8 here, tied back.
                write (&held, until - barStart, true, held.start + held.length > barEnd);
                position = until;
            }
        }
        for (; nextOnset < onsets.size() && onsets[nextOnset].start < barEnd; ++nextOnset)
        {
            const auto& onset = onsets[nextOnset];
            if (onset.start > position)
                write (nullptr, onset.start - position, false, false);
            const auto until = std::min (barEnd, onset.start + onset.length);
            write (&onset, until - onset.start, false, onset.start + onset.length > barEnd);
            position = until;
        }
        if (position < barEnd)
            write (nullptr, barEnd - position, false, false);
    }

    juce::XmlElement::TextFormat format;
    format.dtd = "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\">";
    return score.toString (format);
}
} // namespace dunmere
