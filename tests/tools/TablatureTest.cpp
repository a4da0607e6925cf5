/*
 * Checks tablature at two levels: whole MIDI files go through renderMidiFile, and hand-built
 * PlacedNote rows go straight to fretText and tablatureText. The fixture gives each rendering test
 * its own temporary folder with a phrase in it, and tests that need other music overwrite that
 * MIDI file before they render. Results are read back from tab.csv and tab.txt as text, so a
 * change of column order, spacing or legend wording shows up as a mismatch. The failure tests
 * instead count the files left in the folder.
 */
#include "Tablature.h"
#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace dunmere
{
namespace
{
constexpr int ticksPerQuarter = 480;

// A phrase for a guitar controller in Drop D, 3/4 at 100 bpm (a quarter is
// 0.6 s, a bar 1.8 s): an open D power chord on strings 6-4, a slide up on
// the B string and a legato glide on from it; in bar 2 a note on the high E
// and a keyboard-channel note placed by the bank, which, played last, is the
// one the slide-down keyswitch takes.
juce::MemoryBlock guitarControllerPhrase()
{
    // Tempo and metre go into one sequence and the notes into another, and the two become separate
    // tracks of the file.
    juce::MidiMessageSequence meta, notes;
    meta.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0);
    meta.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0);
    // addEvent puts an event after those already at its time, so calls for the same tick must be
    // made in playing order: a keyswitch comes before the note it is meant to shape.
    auto at = [&notes] (int quarterTicks, const juce::MidiMessage& m) { notes.addEvent (m, quarterTicks); };
    const auto q = ticksPerQuarter;
    auto on = [] (int channel, int note, int velocity = 100) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity); };

    at (0, on (6, 38));
    at (0, on (5, 45));
    at (0, on (4, 50));
    at (q, on (10, 29));     // Slide Up keyswitch
    // The B string is tuned to 59, so note 62 ends at fret 3; the table shows this slide as 1/3.
    at (q, on (2, 62, 127)); // from fret 1 to fret 3
    at (2 * q, on (10, 32)); // Legato Slide keyswitch
    at (2 * q, on (2, 64));
    // Note 62 is held half a quarter past the start of 64, so the two overlap and 64 can be a
    // legato glide. The table still ends 62 at 1.2 s, where 64 takes over the string.
    at (2 * q + q / 2, juce::MidiMessage::noteOff (2, 62));
    at (3 * q, juce::MidiMessage::noteOff (2, 64));
    at (3 * q, juce::MidiMessage::noteOff (6, 38));
    at (3 * q, juce::MidiMessage::noteOff (5, 45));
    at (3 * q, juce::MidiMessage::noteOff (4, 50));
    at (3 * q, on (10, 24)); // Sustain keyswitch
    at (3 * q, on (1, 69));
    at (3 * q, on (11, 57));
    // Four quarters in is 2.4 s, the time the expected end of note 57 is counted from. Both 69 and
    // 57 are still held here, so the table also shows that only one of them slides.
    at (4 * q, on (10, 30, 127)); // the latest string slides down
    at (5 * q, juce::MidiMessage::noteOff (11, 57));
    at (5 * q, juce::MidiMessage::noteOff (1, 69));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (meta);
    file.addTrack (notes);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

// GoogleTest builds a new fixture for each test, so a test may replace the MIDI file or leave
// output behind without affecting the next one.
struct TabRender : ::testing::Test
{
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the folder has to be created before
        // anything can be written into it.
        folder = juce::File::createTempFile ("dunmere-tab-test");
        folder.createDirectory();
        const auto bytes = guitarControllerPhrase();
        midi = folder.getChildFile ("phrase.mid");
        midi.replaceWithData (bytes.getData(), bytes.getSize());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Renders the current MIDI file with both kinds of tablature. Settings are written
    // "name=value", and tabName is resolved inside the folder; a path through a subfolder that
    // does not exist makes the tablature impossible to write.
    RenderResult render (const juce::StringArray& settings, const juce::String& tabName = "tab.csv")
    {
        RenderOptions options;
        options.input = midi;
        options.output = folder.getChildFile ("out.wav");
        options.tabFile = folder.getChildFile (tabName);
        options.tabTextFile = folder.getChildFile ("tab.txt");
        options.tailSeconds = 0.5;
        // Splits at the first equals sign: "tuning=2" becomes the pair of "tuning" and 2.0. Text
        // without an equals sign would become a name with the value 0.
        for (const auto& s : settings)
            options.parameterSettings.emplace_back (s.upToFirstOccurrenceOf ("=", false, false), s.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        return renderMidiFile (options);
    }

    juce::File folder, midi;
};
} // namespace

TEST_F (TabRender, KnownPhraseGivesItsExactTable)
{
    // With midi_mode=1 the phrase's channels choose the strings, and tuning=2 is the Drop D named
    // in the text's first line. Without them the same file is fingered differently, as the capo
    // test shows.
    ASSERT_TRUE (render ({ "midi_mode=1", "tuning=2" }).ok);

    // Note 57 goes to the G string at fret 2 (0.41) rather than the just
    // released D string at fret 7 (0.415 + 2); the slide-off at 2.4 s takes it
    // to the open string over 0.145 s (velocity 127), and ends it there.
    const auto slideEnd = juce::String ((2.4 * 48000.0 + (int)((0.235 - 0.09) * 48000.0)) / 48000.0, 6);
    // Rows with the same onset run from string 1 towards string 6, although the phrase sends
    // string 6 first. A picked slide names both frets (1/3), a legato glide only its target (/5).
    // Note 57 keeps the articulation Sustain it was picked with; its later slide-off shows only in
    // the fret cell and in the earlier end, about 2.545 s.
    const juce::String expected = "onset,end,note,string,fret,velocity,articulation,how\n"
                                  "0.000000,1.800000,50,4,0,100,Sustain,picked\n"
                                  "0.000000,1.800000,45,5,0,100,Sustain,picked\n"
                                  "0.000000,1.800000,38,6,0,100,Sustain,picked\n"
                                  "0.600000,1.200000,62,2,1/3,127,Slide Up,picked\n"
                                  "1.200000,1.800000,64,2,/5,100,Legato Slide,legato glide\n"
                                  "1.800000,3.000000,69,1,5,100,Sustain,picked\n"
                                  "1.800000," +
                                  slideEnd + ",57,3,2\\0,100,Sustain,picked\n";
    EXPECT_EQ (folder.getChildFile ("tab.csv").loadFileAsString(), expected);

    // Each onset gets a column as wide as its longest fret text, with a dash before it, and a dash
    // closes the bar. Bar 1 is therefore 2 + 4 + 3 + 1 = 10 characters, for the open chord, 1/3
    // and /5. The chord name stands over the column of its stroke, and the legend lists only the
    // signs that occur.
    const juce::String text = "Tuning: Drop D\n"
                              "\n"
                              "   D5\n"
                              "E|----------|-5---|\n"
                              "B|---1/3-/5-|-----|\n"
                              "G|----------|-2\\0-|\n"
                              "D|-0--------|-----|\n"
                              "A|-0--------|-----|\n"
                              "D|-0--------|-----|\n"
                              "\n"
                              "Signs:\n"
                              "  /    slide up\n"
                              "  \\    slide down, or off the note\n";
    EXPECT_EQ (folder.getChildFile ("tab.txt").loadFileAsString(), text);
}

TEST_F (TabRender, CapoCountsFretsFromTheNut)
{
    // Leaves midi_mode and tuning at their defaults, so the channels no longer decide the strings
    // and the tuning is Standard.
    ASSERT_TRUE (render ({ "capo=5" }).ok);
    const auto csv = juce::StringArray::fromLines (folder.getChildFile ("tab.csv").loadFileAsString());
    // Keyboard mode: the bank places every note; the open low D of the
    // phrase is below the capo and silent, the A (45) is the capoed low string.
    EXPECT_FALSE (csv.joinIntoString ("\n").contains (",38,"));
    // The low string is tuned to 40, so note 45 is 5 frets from the nut. Counted from the capo it
    // would have been written as 0.
    EXPECT_TRUE (csv.contains ("0.000000,1.800000,45,6,5,100,Sustain,picked"));
    EXPECT_TRUE (folder.getChildFile ("tab.txt").loadFileAsString().startsWith ("Tuning: Standard, capo at fret 5\n"));
}

TEST_F (TabRender, UnwritableTablatureFailsTheRenderAndLeavesNoFiles)
{
    // The folder "missing" is never created, so the table cannot be written although the rest of
    // the output could be.
    const auto result = render ({}, "missing/tab.csv");
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.contains ("tab.csv"));
    // Counts files directly in the folder, so neither out.wav nor tab.txt may remain after the
    // failure.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // the MIDI file alone
}

// Sixteen bars of 4/4 at 240 bpm, six strokes of open E in each, down and up
// by turns: every system holds whole bars, six strokes to a bar.
TEST_F (TabRender, StrummedBarsWrapOnlyAtBarLines)
{
    constexpr int strumDown = 16, strumUp = 17, bars = 16, strokesPerBar = 6;
    juce::MidiMessageSequence meta, played;
    meta.addEvent (juce::MidiMessage::tempoMetaEvent (250000), 0);
    meta.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0);
    // The chord gets no note-offs, so it stays held under all the strokes; the strum keys alone
    // decide when it sounds.
    for (auto note : { 40, 47, 52, 56, 59, 64 })
        played.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), 0);
    const auto barTicks = 4 * ticksPerQuarter;
    for (int stroke = 0; stroke < bars * strokesPerBar; ++stroke)
    {
        // Whole bars come from the integer division, which must happen before the multiplication.
        // Stroke 7 is in bar 1 at step 1: 1920 + 1920 / 6 + 10 = 2250. The 10 extra ticks put each
        // stroke just inside its bar, and the first one after the chord's note-ons at tick 0.
        const auto tick = stroke / strokesPerBar * barTicks + stroke % strokesPerBar * barTicks / strokesPerBar + 10;
        const auto key = stroke % 2 == 0 ? strumDown : strumUp;
        played.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8)100), tick);
        played.addEvent (juce::MidiMessage::noteOff (1, key), tick + 40);
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (meta);
    file.addTrack (played);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    midi.replaceWithData (out.getData(), out.getDataSize());

    ASSERT_TRUE (render ({ "strum=1" }).ok);
    const auto lines = juce::StringArray::fromLines (folder.getChildFile ("tab.txt").loadFileAsString());
    auto barsSeen = 0;
    auto systems = 0;
    for (const auto& line : lines)
    {
        // This label holds for the default Standard tuning; in Drop D the high string is labelled
        // with a capital E. There is one such line in each system, so counting them counts the
        // systems.
        if (!line.startsWith ("e|")) // the high string, which strokes both ways reach
            continue;
        ++systems;
        // A bar of six one-digit strokes takes 14 characters with its bar line. After the
        // two-character label five bars reach 72, and a sixth would reach 86, so sixteen bars have
        // to wrap.
        EXPECT_LE (line.length(), 78);
        // Drops the label and splits at the bar lines; the empty piece that the closing line can
        // leave is not a bar.
        auto segments = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("|", false, false), "|", "");
        segments.removeEmptyStrings();
        for (const auto& bar : segments)
        {
            ++barsSeen;
            // Splitting at dashes leaves one piece per fret number. A bar cut across two systems
            // would give pieces with fewer than six strokes and raise the bar count above sixteen.
            auto strokes = juce::StringArray::fromTokens (bar, "-", "");
            strokes.removeEmptyStrings();
            EXPECT_EQ (strokes.size(), strokesPerBar) << bar;
        }
    }
    EXPECT_EQ (barsSeen, bars);
    EXPECT_GT (systems, 1);
    // Up strokes that miss the low strings change the bass, not the chord:
    // its name is written once, over the first stroke.
    EXPECT_EQ (lines[2], "   E");
}

TEST_F (TabRender, UnwritableScoreFailsTheRenderAndLeavesNoTablatureEither)
{
    // Options are built by hand because render has no way to ask for a score.
    RenderOptions options;
    options.input = midi;
    options.output = folder.getChildFile ("out.wav");
    options.tabFile = folder.getChildFile ("tab.csv");
    options.musicXmlFile = folder.getChildFile ("missing/score.musicxml");
    const auto result = renderMidiFile (options);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.contains ("score.musicxml"));
    // The table's own path is writable here, so a single remaining file shows that one failed
    // output takes the others with it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // the MIDI file alone
}

TEST (Tablature, FretTextShowsGlidesAndSlackenedStrings)
{
    // Only the two frets and the way the note starts vary; the remaining fields are fixed fillers.
    auto row = [] (int start, int end, NoteStart::Index how) { return PlacedNote { 0, 0, 60, 0, start, end, 0.5f, 0, how }; };
    EXPECT_EQ (fretText (row (7, 7, NoteStart::picked)), "7");
    EXPECT_EQ (fretText (row (3, 5, NoteStart::picked)), "3/5");
    EXPECT_EQ (fretText (row (9, 4, NoteStart::picked)), "9\\4");
    // A legato glide leaves out its starting fret, which the note before it on the string already
    // shows.
    EXPECT_EQ (fretText (row (5, 7, NoteStart::legatoGlide)), "/7");
    // Frets below zero are bracketed so that the minus sign is not lost among the dashes of a
    // line. In the next case only the start is negative, so only the start is bracketed.
    EXPECT_EQ (fretText (row (-3, -3, NoteStart::picked)), "(-3)");
    EXPECT_EQ (fretText (row (-2, 0, NoteStart::picked)), "(-2)/0");
}

TEST_F (TabRender, PlannedFingeringIsWhatTheTablatureShowsAndThePerformancePlays)
{
    // C4 and C5 in turn: played live the hand starts at the first fret and
    // must shift; planned for the whole file it stays at the fifth.
    juce::MidiMessageSequence notes;
    // Each note ends 10 ticks before the next begins, so none overlap and one hand position could
    // serve them all.
    auto tick = 0;
    for (auto note : { 60, 72, 60, 72, 64, 67 })
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), tick);
        notes.addEvent (juce::MidiMessage::noteOff (1, note), tick + ticksPerQuarter - 10);
        tick += ticksPerQuarter;
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (notes);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    midi.replaceWithData (out.getData(), out.getDataSize());

    // Returns the number of note rows and the distance between the lowest and highest fretted
    // positions in the table last written. Open strings are left out, since they do not tie the
    // hand to a place.
    auto fretSpanOf = [this]
    {
        auto lowest = 99, highest = 0, rows = 0;
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("tab.csv").loadFileAsString()))
        {
            const auto cells = juce::StringArray::fromTokens (line, ",", "");
            // Skips the header and the blank last line, which has too few cells.
            if (cells.size() < 5 || cells[0] == "onset")
                continue;
            ++rows;
            // Reads the leading number only, so a picked slide such as 1/3 would count by its
            // starting fret.
            const auto fret = cells[4].getIntValue();
            if (fret > 0)
            {
                lowest = std::min (lowest, fret);
                highest = std::max (highest, fret);
            }
        }
        return std::make_pair (rows, highest - lowest);
    };

    ASSERT_TRUE (render ({ "placement=1" }).ok);
    // Must be read before the second render, which writes to the same tab.csv.
    const auto [liveRows, liveSpan] = fretSpanOf();
    EXPECT_EQ (liveRows, 6);
    // C5 (72) lies no lower than fret 8 in standard tuning, on the high string at 64 + 8. A hand
    // that starts at fret 1 therefore has to travel further than it can reach.
    EXPECT_GT (liveSpan, FrettingHand::reachFrets);

    RenderOptions options;
    options.input = midi;
    options.output = folder.getChildFile ("planned.wav");
    options.tabFile = folder.getChildFile ("tab.csv");
    // Planning can see that C4 also lies at fret 5 of the G string (55 + 5), three frets from C5
    // at fret 8, so no shift is needed.
    options.planFingering = true;
    ASSERT_TRUE (renderMidiFile (options).ok);
    const auto [plannedRows, plannedSpan] = fretSpanOf();
    EXPECT_EQ (plannedRows, 6);
    EXPECT_LE (plannedSpan, FrettingHand::reachFrets);

    // The switch stands directly before another option, so a parser that took "--rate" as its
    // value would fail the sample rate check below.
    const auto parsed = parseRenderOptions ({ "in.mid", "out.wav", "--plan-fingering", "--rate", "44100" });
    ASSERT_TRUE (parsed.options.has_value()) << parsed.error;
    EXPECT_TRUE (parsed.options->planFingering);
    EXPECT_EQ (parsed.options->sampleRate, 44100.0);
}
} // namespace dunmere

namespace dunmere
{
namespace
{
constexpr double signRate = 1000.0; // samples are milliseconds

// Builds a note whose pitch follows from its string and final fret. String indices count up from
// the low string, opposite to the table's numbering: index 3 is the G string, so ending at fret 7
// gives 55 + 7 = 62.
PlacedNote placed (uint64_t onset, uint64_t end, int stringIndex, int startFret, int endFret, int articulation, NoteStart::Index how = NoteStart::picked)
{
    const std::array<int, stringCount> standard { 40, 45, 50, 55, 59, 64 };
    return { onset, end, standard[(size_t)stringIndex] + endFret, stringIndex, startFret, endFret, 0.8f, articulation, how };
}
} // namespace

// Three bars of two seconds: legato, slides and a slackened string; a bend,
// vibrato, a dead note and a harmonic; palm mutes and a down and an up
// stroke of E minor.
TEST (Tablature, EverySignOfThePlayingIsWrittenWithItsLegend)
{
    // The glides here have the articulation sustain, so they are written as h7 and p5; the Legato
    // Slide glide of the rendered phrase is written with a slash instead. The same two frets in a
    // picked note give 5/7.
    std::vector<PlacedNote> notes {
        placed (0, 250, 3, 5, 5, Articulation::sustain),
        placed (250, 500, 3, 5, 7, Articulation::sustain, NoteStart::legatoGlide),
        placed (500, 750, 3, 7, 5, Articulation::sustain, NoteStart::legatoGlide),
        placed (750, 1000, 3, 5, 7, Articulation::slideUp),
        placed (1000, 1500, 3, 7, 5, Articulation::sustain),
        placed (1500, 2000, 5, -2, -2, Articulation::sustain),
        placed (2000, 2500, 4, 7, 7, Articulation::sustain),
        placed (2500, 3000, 4, 7, 7, Articulation::vibrato),
        placed (3000, 3250, 0, 0, 0, Articulation::deadNote),
        placed (3250, 3500, 0, 12, 12, Articulation::naturalHarmonics),
        placed (4000, 4250, 0, 0, 0, Articulation::palmMute),
        placed (4250, 4500, 0, 3, 3, Articulation::palmMute),
    };
    const std::array<int, stringCount> emFrets { 0, 2, 2, 0, 0, 0 };
    // The down stroke starts at the low string and reaches the high one 25 ms later. Six onsets 5
    // ms apart must still share one column, and their order gives the arrow its direction.
    for (int s = 0; s < stringCount; ++s)
        notes.push_back (placed (5000 + (uint64_t)s * 5, 5500, s, emFrets[(size_t)s], emFrets[(size_t)s], Articulation::sustain, NoteStart::strummed));
    // The decrement sits in the condition, so the strings run from 5 down to 0. The high string
    // starts at 5500 and the low one at 5525, the mirror image of the down stroke.
    for (int s = stringCount; --s >= 0;)
        notes.push_back (
            placed (5500 + (uint64_t)(stringCount - 1 - s) * 5, 6000, s, emFrets[(size_t)s], emFrets[(size_t)s], Articulation::sustain, NoteStart::strummed));
    std::stable_sort (notes.begin(), notes.end(), [] (const PlacedNote& a, const PlacedNote& b) { return a.onsetSample < b.onsetSample; });

    TablatureSetting setting;
    setting.sampleRate = signRate;
    // Pairs of sample position and bend in semitones, all within the note at fret 7 that lasts
    // from 2000 to 2500. The peak of 2 gives b9 and the return to 0 before the note ends gives r7;
    // the step at 1 gets no sign of its own.
    setting.wheelSemitones = { { 0, 0.0 }, { 2100, 1.0 }, { 2200, 2.0 }, { 2400, 0.0 } };

    // The arrows are multi-byte characters, so the literal has to be marked as UTF-8 for
    // juce::String to decode it. The PM mark starts over the first muted note and its dashes run
    // across the second.
    const juce::String expected = juce::CharPointer_UTF8 ("Tuning: Standard\n"
                                                          "\n"
                                                          "                                                Em\n"
                                                          "                                                \xe2\x86\x93 \xe2\x86\x91\n"
                                                          "                                            PM--\n"
                                                          "e|-----------------(-2)-|-----------------|-----0-0-|\n"
                                                          "B|----------------------|-7b9r7-7~--------|-----0-0-|\n"
                                                          "G|-5-h7-p5-5/7-7\\5------|-----------------|-----0-0-|\n"
                                                          "D|----------------------|-----------------|-----2-2-|\n"
                                                          "A|----------------------|-----------------|-----2-2-|\n"
                                                          "E|----------------------|----------x-<12>-|-0-3-0-0-|\n"
                                                          "\n"
                                                          "Signs:\n"
                                                          "  h    hammer-on: the next fret sounds without a new stroke\n"
                                                          "  p    pull-off: a lower fret sounds without a new stroke\n"
                                                          "  /    slide up\n"
                                                          "  \\    slide down, or off the note\n"
                                                          "  b    bend: 7b9 is fret 7 bent up to sound as fret 9\n"
                                                          "  r    release of a bend back to the fret after it\n"
                                                          "  ~    vibrato\n"
                                                          "  x    dead note\n"
                                                          "  <>   natural harmonic over the fret: <12>\n"
                                                          "  ()   string let down below its tuning, by that many frets\n"
                                                          "  PM   palm mute, over the notes it lasts for\n"
                                                          "  \xe2\x86\x93    down stroke, from the low string\n"
                                                          "  \xe2\x86\x91    up stroke, from the high string\n");
    // Bar starts are given in seconds while the notes are in samples; at signRate they fall at
    // samples 0, 2000 and 4000.
    EXPECT_EQ (tablatureText (notes, { 0.0, 2.0, 4.0 }, setting), expected);
}
} // namespace dunmere
