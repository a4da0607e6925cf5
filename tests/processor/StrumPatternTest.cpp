// Strum patterns through the processor: a held chord plays the pattern on its
// grid, locked to the host's song position and tempo.
#include "support/ProcessorHarness.h"

#include "engine/playing/StrumPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double toleranceSamples = sampleRate * 0.001;  // 1 ms
const std::vector<int> openE { 40, 47, 52, 56, 59, 64 }; // one note on every string

juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// A host transport the test moves: it advances by each block at its tempo.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        position.setBpm (bpm);
        position.setPpqPosition (quarterNotes);
        return position;
    }

    bool playing = true;
    double bpm = 120.0;
    double quarterNotes = 0.0;
};

struct PatternHarness : ProcessorHarness
{
    explicit PatternHarness (int pattern) :
        ProcessorHarness (sampleRate, blockSize, 1)
    {
        processor->setPlayHead (&head);
        setRaw ("strum", 1.0f);
        setRaw ("strum_pattern", (float)(pattern + 1));
    }
    ~PatternHarness() { processor->setPlayHead (nullptr); }

    // One block, the transport moved on after it; the block's output kept.
    void play (const juce::MidiBuffer& midi = {})
    {
        const auto& out = render (midi, blockSize);
        output.insert (output.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
        head.quarterNotes += blockSize * head.bpm / (60.0 * sampleRate);
        collectOnsets();
    }

    void playFor (double seconds)
    {
        for (auto n = (int)std::ceil (seconds * sampleRate / blockSize); n > 0; --n)
            play();
    }

    juce::MidiBuffer chord (const std::vector<int>& chordNotes, int at = 0, int velocity = 100)
    {
        juce::MidiBuffer midi;
        for (auto note : chordNotes)
            midi.addEvent (on (note, velocity), at);
        return midi;
    }

    void collectOnsets()
    {
        const auto& log = processor->placements();
        for (; read < log.finishedCount(); ++read)
            if (const auto* note = log.finished (read))
                notes.push_back (*note);
    }

    // Every string's onset and note, finished or still sounding.
    std::vector<PlacedNote> allNotes() const
    {
        auto all = notes;
        const auto& log = processor->placements();
        for (int slot = 0; slot < NotePlacementLog::openCapacity; ++slot)
            if (log.isOpen (slot))
                all.push_back (log.openNotes()[slot]);
        std::sort (all.begin(), all.end(), [] (const PlacedNote& a, const PlacedNote& b) { return a.onsetSample < b.onsetSample; });
        return all;
    }

    // Where each stroke starts: onsets closer than a stroke's spread belong to one.
    std::vector<double> strokeOnsets() const
    {
        std::vector<double> strokes;
        for (const auto& note : allNotes())
            if (strokes.empty() || (double)note.onsetSample - strokes.back() > sampleRate * 0.04)
                strokes.push_back ((double)note.onsetSample);
        return strokes;
    }

    TestPlayHead head;
    std::vector<float> output;
    std::vector<PlacedNote> notes;
    uint64_t read = 0;
};

bool sounds (PatternStepKind kind) { return kind != PatternStepKind::rest && kind != PatternStepKind::tie && kind != PatternStepKind::damp; }

// The sample of a step, straight, from the song's start at one tempo.
double stepSample (const StrumPatternDescription& pattern, int step, double bpm)
{
    const auto perQuarter = pattern.grid == PatternGrid::triplets ? 3.0 : 4.0;
    return (double)step / perQuarter * 60.0 / bpm * sampleRate;
}

// The grid steps that strike, over one pass of the pattern, where they fall.
std::vector<double> expectedStrokes (const StrumPatternDescription& pattern, double bpm)
{
    std::vector<double> samples;
    for (int step = 0; step < stepCount (pattern); ++step)
        if (sounds (patternStep (pattern, step).kind))
            samples.push_back (stepSample (pattern, step, bpm));
    return samples;
}

// The first sample where the signal leaves silence.
int firstSound (const std::vector<float>& x)
{
    const auto found = std::find_if (x.begin(), x.end(), [] (float v) { return std::abs (v) > 0.0f; });
    return (int)(found - x.begin());
}
} // namespace

TEST (StrumPattern, EveryPatternStrikesOnItsGridAtSlowMiddleAndFastTempi)
{
    for (int p = 0; p < StrumPattern::count; ++p)
        for (double bpm : { 60.0, 120.0, 180.0 })
        {
            const auto& pattern = describe ((StrumPattern::Index)p);
            PatternHarness h (p);
            h.setRaw ("strum_time", 5.0f); // every stroke's strings inside 5 ms: strokes stay apart
            h.head.bpm = bpm;
            h.play (h.chord (openE));
            const auto passSeconds = stepSample (pattern, stepCount (pattern), bpm) / sampleRate;
            h.playFor (passSeconds - 0.05);

            const auto expected = expectedStrokes (pattern, bpm);
            const auto strokes = h.strokeOnsets();
            ASSERT_EQ (strokes.size(), expected.size()) << pattern.name << " at " << bpm;
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR (strokes[i], expected[i], toleranceSamples) << pattern.name << " at " << bpm << ", stroke " << i;
            EXPECT_NEAR (firstSound (h.output), expected.front(), 1.0) << pattern.name << " at " << bpm << ": the output is silent until the first stroke";
        }
}

TEST (StrumPattern, ATempoChangeMovesTheGridFromWhereItHappens)
{
    PatternHarness h (StrumPattern::rockEighths); // eighths
    h.head.bpm = 120.0;
    h.play (h.chord (openE));
    h.playFor (1.0 - 1.0 / 48000.0 * blockSize); // two beats at 120, ending on a block edge near beat 2
    const auto changeQuarterNotes = h.head.quarterNotes;
    const auto changeSample = (double)h.output.size();
    h.head.bpm = 90.0;
    h.playFor (2.0);

    for (const auto at : h.strokeOnsets())
    {
        const auto quarterNotes = at < changeSample ? at / sampleRate * 2.0 : changeQuarterNotes + (at - changeSample) / sampleRate * 1.5;
        const auto eighths = quarterNotes * 2.0;
        const auto beatSamples = at < changeSample ? sampleRate * 0.25 : sampleRate / 3.0;
        EXPECT_NEAR (eighths, std::round (eighths), toleranceSamples / beatSamples) << "stroke at sample " << at;
    }
}

TEST (StrumPattern, SwingMovesTheOffBeatsByTheSetRatio)
{
    for (float swing : { 50.0f, 60.0f, 67.0f, 75.0f })
    {
        PatternHarness h (StrumPattern::rockEighths);
        h.setRaw ("strum_time", 5.0f);
        h.setRaw ("strum_swing", swing);
        h.play (h.chord (openE));
        h.playFor (1.9);

        const auto beat = sampleRate * 0.5;
        const auto strokes = h.strokeOnsets();
        ASSERT_EQ (strokes.size(), 8u) << swing;
        for (size_t i = 0; i < strokes.size(); ++i)
        {
            const auto expected = (double)(i / 2) * beat + (i % 2 == 1 ? beat * swing / 100.0 : 0.0);
            EXPECT_NEAR (strokes[i], expected, toleranceSamples) << swing << " stroke " << i;
        }
    }
}

TEST (StrumPattern, HalfAndDoubleSpeedStretchAndSqueezeTheGrid)
{
    for (const auto& [speed, factor] : { std::pair { 0.0f, 0.5 }, std::pair { 2.0f, 2.0 } })
    {
        PatternHarness h (StrumPattern::rockEighths);
        h.setRaw ("strum_time", 5.0f);
        h.setRaw ("strum_pattern_speed", speed);
        h.play (h.chord (openE));
        h.playFor (1.9);
        const auto strokes = h.strokeOnsets();
        ASSERT_GE (strokes.size(), 3u);
        for (size_t i = 0; i < strokes.size(); ++i)
            EXPECT_NEAR (strokes[i], (double)i * sampleRate * 0.25 / factor, toleranceSamples) << speed << " stroke " << i;
    }
}

TEST (StrumPattern, AccentedStepsStrikeHarderThanPlainOnes)
{
    PatternHarness h (StrumPattern::powerChordChug); // muted downs, accents on the beats
    h.play (h.chord ({ 40, 47, 52 }, 0, 110));
    h.playFor (1.9);

    const auto& pattern = describe (StrumPattern::powerChordChug);
    const auto stepSamples = stepSample (pattern, 1, 120.0);
    float accented = 0.0f, plain = 0.0f;
    int accentedCount = 0, plainCount = 0;
    for (const auto& note : h.allNotes())
    {
        const auto step = (int)std::lround ((double)note.onsetSample / stepSamples) % stepCount (pattern);
        (patternStep (pattern, step).accent > 0 ? accented : plain) += note.velocity;
        ++(patternStep (pattern, step).accent > 0 ? accentedCount : plainCount);
    }
    ASSERT_GT (accentedCount, 0);
    ASSERT_GT (plainCount, 0);
    EXPECT_GT (accented / (float)accentedCount, 1.1f * plain / (float)plainCount);

    // And louder to the ear: the output's peak just after an accented stroke.
    auto peakAfter = [&] (double at)
    {
        const auto from = (size_t)at;
        return *std::max_element (
            h.output.begin() + (long)from, h.output.begin() + (long)from + 480, [] (float a, float b) { return std::abs (a) < std::abs (b); });
    };
    EXPECT_GT (std::abs (peakAfter (stepSamples * 4)), std::abs (peakAfter (stepSamples * 5)));
}

TEST (StrumPattern, ANewChordTakesOverAtTheNextStepOrTheNextBeatAsSet)
{
    // Pop 16ths at 120 bpm: a sixteenth is 0.125 s. A minor comes at 0.4 s;
    // the next step that strikes is the sixth (0.625 s), the next beat 1 s.
    for (const auto& [change, firstA] : { std::pair { 0.0f, 0.625 }, std::pair { 1.0f, 1.0 } })
    {
        PatternHarness h (StrumPattern::popSixteenths);
        h.setRaw ("strum_time", 5.0f);
        h.setRaw ("strum_chord_change", change);
        h.play (h.chord ({ 48, 52, 55 }));
        const auto changeAt = (int)(sampleRate * 0.40);
        while ((int)h.output.size() + blockSize <= changeAt)
            h.play();
        juce::MidiBuffer midi;
        const auto at = changeAt - (int)h.output.size();
        for (auto note : { 48, 52, 55 })
            midi.addEvent (off (note), at);
        for (auto note : { 45, 48, 52, 57 })
            midi.addEvent (on (note), at);
        h.play (midi);
        h.playFor (1.0);

        const auto all = h.allNotes();
        const auto a = std::find_if (all.begin(), all.end(), [] (const PlacedNote& n) { return n.note == 57; });
        ASSERT_NE (a, all.end()) << change;
        EXPECT_NEAR ((double)a->onsetSample, firstA * sampleRate, toleranceSamples + 5.0 * sampleRate / 1000.0) << change;
        const auto lastC = std::find_if (all.rbegin(), all.rend(), [] (const PlacedNote& n) { return n.note == 55; });
        EXPECT_LT ((double)lastC->onsetSample, firstA * sampleRate) << change;
    }
}

TEST (StrumPattern, TheHostsSongPositionSetsThePatternsPhase)
{
    PatternHarness h (StrumPattern::folkEighths);
    h.setRaw ("strum_time", 5.0f);
    h.head.quarterNotes = 0.3; // the transport starts past the bar's first step
    h.play (h.chord (openE));
    h.playFor (2.0);

    // Folk 8ths strikes at eighths 0, 2, 3, 5, 6, 7 of the bar; from 0.3 on
    // the first is at a whole beat, 0.7 quarter notes (0.35 s) in.
    const auto strokes = h.strokeOnsets();
    ASSERT_GE (strokes.size(), 3u);
    const double eighthsStruck[] { 2, 3, 5 };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (strokes[i], (eighthsStruck[i] * 0.5 - 0.3) * sampleRate * 0.5, toleranceSamples) << i;
}

TEST (StrumPattern, WithoutARunningTransportThePatternStartsAtTheChord)
{
    PatternHarness h (StrumPattern::rockEighths);
    h.head.playing = false;
    h.head.quarterNotes = 17.3;
    h.play();
    h.play (h.chord (openE, 100));
    h.playFor (1.0);
    const auto strokes = h.strokeOnsets();
    ASSERT_GE (strokes.size(), 3u);
    for (size_t i = 0; i < strokes.size(); ++i)
        EXPECT_NEAR (strokes[i], blockSize + 100 + (double)i * sampleRate * 0.25, toleranceSamples) << i;
}

TEST (StrumPattern, ReleasingTheChordStopsAtTheNextStepAndTheStringsRingOn)
{
    PatternHarness h (StrumPattern::rockEighths);
    h.play (h.chord (openE));
    h.playFor (0.3);
    juce::MidiBuffer midi;
    for (auto note : openE)
        midi.addEvent (off (note), 0);
    h.play (midi);
    const auto released = (double)h.output.size();
    h.playFor (1.0);
    for (const auto at : h.strokeOnsets())
        EXPECT_LT (at, released) << "no stroke after the release";
    EXPECT_GT (std::abs (h.output.back()), 0.0f) << "the latched chord rings on";
    EXPECT_EQ (h.processor->performance().patternStepShown(), -1);
}

TEST (StrumPattern, HighStrumKeysPlayExactlyWhatTheLowOnesDo)
{
    auto perform = [] (float keys, int shift)
    {
        ProcessorHarness h (sampleRate, blockSize, 1);
        h.setRaw ("strum", 1.0f);
        h.setRaw ("strum_keys", keys);
        std::vector<float> out;
        const int strokes[] { 16, 17, 21, 23, 16, 15, 18 }; // 18 is no strum key in either place
        for (int block = 0; block < 60; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                for (auto note : { 48, 52, 55 })
                    midi.addEvent (on (note), 3);
            if (block % 8 == 1)
            {
                const auto key = strokes[(block / 8) % 7];
                midi.addEvent (on (key == 18 ? key : key + shift, 70 + block), 40);
            }
            const auto& rendered = h.render (midi, blockSize);
            out.insert (out.end(), rendered.getReadPointer (0), rendered.getReadPointer (0) + blockSize);
        }
        return out;
    };
    const auto low = perform (0.0f, 0);
    EXPECT_EQ (perform (1.0f, 72), low);
    EXPECT_NE (perform (1.0f, 0), low) << "with the keys moved up, the low ones are notes";
}
} // namespace dunmere
