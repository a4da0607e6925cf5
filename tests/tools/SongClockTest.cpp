// The renderer's play head follows the MIDI file's tempo map, so a strum
// pattern in a render keeps to the song's grid through a tempo change.
#include "SongClock.h"
#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int ticksPerQuarter = 480;
constexpr double sampleRate = 48000.0;

// 120 bpm for four beats, then 90; a chord held from the start for eight
// beats. With a change tick, the lowest note moves a semitone up there.
juce::MidiFile tempoChangeFile (const std::vector<int>& chord, int changeTick = -1)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (666667), 4 * ticksPerQuarter);
    for (int note : chord)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, note), 8 * ticksPerQuarter);
    }
    if (changeTick >= 0)
    {
        track.addEvent (juce::MidiMessage::noteOff (1, chord.front()), changeTick);
        track.addEvent (juce::MidiMessage::noteOn (1, chord.front() + 1, (juce::uint8)100), changeTick);
        track.addEvent (juce::MidiMessage::noteOff (1, chord.front() + 1), 8 * ticksPerQuarter);
    }
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

// Seconds of a quarter-note position: 0.5 s a beat for four beats, then 0.666667 s.
double secondsAt (double quarterNotes) { return quarterNotes <= 4.0 ? quarterNotes * 0.5 : 2.0 + (quarterNotes - 4.0) * 0.666667; }

std::vector<float> firstChannelOf (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> samples ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return { samples.getReadPointer (0), samples.getReadPointer (0) + samples.getNumSamples() };
}

const std::vector<int> openE { 40, 47, 52, 56, 59, 64 };

// Renders the file with rock eighths; its sound, and the tablature's rows.
std::vector<float> renderPattern (const juce::MidiFile& file, juce::StringArray& tablature)
{
    const juce::TemporaryFile midi (".mid"), wav (".wav"), tab (".csv");
    juce::MemoryOutputStream out;
    file.writeTo (out);
    if (!midi.getFile().replaceWithData (out.getData(), out.getDataSize()))
        return {};

    RenderOptions options;
    options.input = midi.getFile();
    options.output = wav.getFile();
    options.sampleRate = sampleRate;
    options.channels = 1;
    options.tailSeconds = 0.2;
    options.tabFile = tab.getFile();
    options.parameterSettings = { { "strum", 1.0f }, { "strum_pattern", 6.0f }, { "strum_time", 5.0f } };
    if (const auto result = renderMidiFile (options); !result.ok)
        return {};
    tablature.clear();
    tablature.addLines (tab.getFile().loadFileAsString());
    return firstChannelOf (wav.getFile());
}
} // namespace

TEST (SongClock, FollowsTheTempoMapInSongPositionAndTempo)
{
    const auto map = tempoMapOf (tempoChangeFile ({ 52 }));
    ASSERT_EQ (map.size(), 2u);
    SongClock clock (map);
    const struct
    {
        double seconds, quarterNotes, bpm;
    } cases[] { { 0.0, 0.0, 120.0 }, { 1.0, 2.0, 120.0 }, { 2.0, 4.0, 90.0 }, { 3.0, 5.5, 90.0 }, { 10.0, 16.0, 90.0 } };
    for (const auto& c : cases)
    {
        clock.moveTo (c.seconds);
        const auto position = clock.getPosition();
        ASSERT_TRUE (position.hasValue());
        EXPECT_TRUE (position->getIsPlaying());
        EXPECT_NEAR (*position->getPpqPosition(), c.quarterNotes, 1.0e-5) << c.seconds;
        EXPECT_NEAR (*position->getBpm(), c.bpm, 1.0e-3) << c.seconds;
    }
}

// Each stroke's onset, measured in the sound: the file is rendered once as it
// is and once per stroke with the chord's low note moved up a semitone just
// before it; the two agree, sample for sample, until that stroke sounds.
TEST (SongClock, ARenderedPatternKeepsToTheGridThroughATempoChange)
{
    juce::StringArray tablature;
    const auto plain = renderPattern (tempoChangeFile (openE), tablature);
    ASSERT_FALSE (plain.empty());

    std::vector<double> strokes;
    for (int r = 1; r < tablature.size(); ++r)
        if (const auto onset = tablature[r].upToFirstOccurrenceOf (",", false, false).getDoubleValue();
            tablature[r].isNotEmpty() && (strokes.empty() || onset - strokes.back() > 0.04))
            strokes.push_back (onset);
    ASSERT_EQ (strokes.size(), 16u) << "every eighth of the eight beats strikes";

    for (int i = 0; i < 16; ++i)
    {
        const auto expected = secondsAt (i * 0.5);
        EXPECT_NEAR (strokes[(size_t)i], expected, 0.001) << "tablature, stroke " << i;
        if (i == 0)
            continue;

        juce::StringArray unused;
        const auto changeTick = i * ticksPerQuarter / 2 - ticksPerQuarter / 16;
        const auto changed = renderPattern (tempoChangeFile (openE, changeTick), unused);
        ASSERT_EQ (changed.size(), plain.size());
        const auto parted = std::mismatch (plain.begin(), plain.end(), changed.begin()).first - plain.begin();
        EXPECT_NEAR ((double)parted / sampleRate, expected, 0.001) << "sound, stroke " << i;
    }
}
} // namespace dunmere
