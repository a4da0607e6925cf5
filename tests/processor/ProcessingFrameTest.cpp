/*
 * Pins down what a host sees of the processor: its identity and bus answers, how its mono and
 * stereo signals are mixed into the host's buffer, and how a block treats MIDI, old buffer
 * contents, odd lengths and repeated preparation. Many tests build a ProcessorHarness, render MIDI
 * placed at sample positions, then read the audio or the live parameters. Keyswitch notes serve as
 * probes: 13 and 14 select pickups 1 and 2, so the pickup shows which events were handled. State
 * carries over between renders on one harness, so their order within a test matters.
 */
#include "ProductIdentity.h"
#include "engine/chain/DcBlocker.h"
#include "processor/HostOutput.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dunmere
{
TEST (ProcessorIdentity, AnswersTheFrameworkQueries)
{
    DunmereAudioProcessor p;
    EXPECT_EQ (p.getName(), dunmere::identity::productName);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 45.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // The programs are the factory presets (PresetTest.cpp); a fresh
    // processor plays the first, and hosts cannot rename them.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getProgramName (0), "Clean Bridge");

    EXPECT_EQ (p.getBusCount (true), 0);
    // An assertion that ends the test, because the lines below dereference bus 0.
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
}

TEST (ProcessorIdentity, AcceptsMonoOrStereoOutputOnly)
{
    DunmereAudioProcessor p;
    const struct
    {
        juce::AudioChannelSet set;
        bool supported;
    } cases[] {
        { juce::AudioChannelSet::mono(), true },           { juce::AudioChannelSet::stereo(), true },    { juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::create5point1(), false }, { juce::AudioChannelSet::disabled(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }
}

TEST (HostOutput, WritesMonoAsMeanOfTheStereoPairPlusMonoAndStereoApart)
{
    juce::AudioBuffer<float> mono (1, 1), stereo (2, 1);
    float centre = 0.25f, left = 0.5f, right = 0.1f;
    // The mono output is (0.5 + 0.1) / 2 + 0.25 = 0.55. The stereo outputs are 0.5 + 0.25 = 0.75
    // and 0.1 + 0.25 = 0.35, so the centre signal reaches both sides at full level.
    const StageRun run { .mono = &centre, .left = &left, .right = &right, .length = 1, .stereoSounding = true };
    HostOutput::write (mono, 0, run);
    HostOutput::write (stereo, 0, run);
    EXPECT_FLOAT_EQ (mono.getSample (0, 0), 0.3f + 0.25f);
    EXPECT_FLOAT_EQ (stereo.getSample (0, 0), 0.75f);
    EXPECT_FLOAT_EQ (stereo.getSample (1, 0), 0.35f);
}

TEST (ProcessingFrame, ClearsWhateverTheHostLeftInTheBuffer)
{
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h (48000.0, 256, channels);
        h.buffer.setSize (channels, 256);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (h.buffer.getWritePointer (c), 0.5f, 256);
        // With no MIDI the correct output is exact silence, so a leftover 0.5 that was kept or
        // added to would show in the range below.
        juce::MidiBuffer midi;
        h.processor->processBlock (h.buffer, midi);
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (h.buffer.findMinMax (c, 0, 256), juce::Range<float> (0.0f, 0.0f)) << channels;
    }
}

// Silent strings do not silence the DC blocker at once: its memory rings out,
// each sample the pole times the one before, until it falls below the
// smallest normal float and is flushed to zero.
TEST (ProcessingFrame, TheDcBlockersTailRingsOutAfterTheStringsFallSilent)
{
    ProcessorHarness h (48000.0, 256, 2);
    h.setRaw ("output", 0.0f); // unity trim: the output is the blocker's own output
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 0 }, { juce::MidiMessage::noteOff (1, 52), 2400 } }), 4800);

    const auto& strings = ProcessorTestAccess::strings (*h.processor);
    // The limit is 48000 * 60 / 256 = 11250 blocks, a minute of audio. The assertion after the
    // loop tells strings that fell silent from a loop that merely ran out.
    for (int block = 0; block < 48000 * 60 / 256 && !strings.isSilent(); ++block)
        h.render (256);
    ASSERT_TRUE (strings.isSilent());

    std::vector<float> tail;
    for (int block = 0; block < 48000 / 256; ++block)
    {
        const auto& out = h.render (256);
        tail.insert (tail.end(), out.getReadPointer (0), out.getReadPointer (0) + 256);
    }

    // Without a non-zero start the loop below would compare zeros with zeros and prove nothing
    // about the decay.
    ASSERT_NE (tail[1], 0.0f);
    for (size_t n = 2; n < tail.size(); ++n)
    {
        const auto decayed = DcBlocker::pole * tail[n - 1];
        // The comparison is exact, with no tolerance. Once a sample has been flushed to zero, the
        // product stays zero and so must the rest of the tail.
        ASSERT_EQ (tail[n], std::abs (decayed) < std::numeric_limits<float>::min() ? 0.0f : decayed) << n;
    }
    EXPECT_EQ (tail.back(), 0.0f);
}

TEST (ProcessingFrame, EmptyBlockStillRunsTheBlockStartStepsButNoEvents)
{
    ProcessorHarness h;
    // A zero-length block has no valid position, not even 0, so the pickup key must leave the
    // pickup at 0.
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 0 } }), 0);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 0);
}

TEST (ProcessingFrame, EventsOutsideTheBlockAreIgnoredAndNegativeOnesHandledFirst)
{
    ProcessorHarness h;
    // Position 64 is one past the end of a 64-sample block; the last valid one is 63, tried at the
    // end of this test.
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 64 } }), 64);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 0);

    // Key 13 selects a different pickup from key 14 above. Had the late event been kept for the
    // start of this block, it would follow the negative one and leave pickup 2 instead of 1.
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 13, (juce::uint8)100), -5 } }), 64);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 1);

    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 63 } }), 64);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 2);
}

TEST (ProcessingFrame, OnScreenKeyboardEventsAreMergedIntoTheBlock)
{
    ProcessorHarness h;
    h.processor->keyboardState.noteOn (1, 25, 0.8f);
    h.render (64);
    EXPECT_EQ (h.processor->liveParameters().articulation(), 1);
    EXPECT_TRUE (h.processor->keyboardState.isNoteOn (1, 25));
}

TEST (ProcessingFrame, PrepareAndReleaseKeepParametersAndLiveChoices)
{
    ProcessorHarness h;
    h.setRaw ("pickup", 2);
    h.setRaw ("output", 3.0f);
    // No block is rendered after this, so the values read below must survive the release and the
    // new preparation by themselves.
    h.processor->releaseResources();
    h.processor->prepareToPlay (96000.0, 128);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 2);
    EXPECT_FLOAT_EQ (h.raw ("output"), 3.0f);
}

TEST (ProcessingFrame, AnyRateAndBlockSizeGivesFiniteOutputAndKeepsTheState)
{
    const double rates[] { 8000, 22050, 44100, 48000, 96000, 192000, 384000 };
    const int blocks[] { 0, 1, 7, 64, 512, 4096, 8192 };
    const int chord[] { 40, 47, 52, 56, 59, 64 };

    for (int channels : { 1, 2 })
    {
        // One processor goes through all 49 pairs of rate and block size, so each preparation also
        // has to cope with what the previous pair left sounding.
        ProcessorHarness h (44100.0, 512, channels);
        h.setRaw ("articulation", 4);
        h.setRaw ("output", 6.0f);
        juce::MemoryBlock stateBefore;
        h.processor->getStateInformation (stateBefore);

        for (double rate : rates)
            for (int block : blocks)
            {
                // Prepared again without a release, and then handed blocks twice the prepared size.
                h.processor->prepareToPlay (rate, std::max (1, block));
                for (int pass = 0; pass < 2; ++pass)
                {
                    juce::MidiBuffer midi;
                    // Spreads the six notes over the first half of the render: a block of 512 puts
                    // them at 0, 85, 170, 255, 340 and 425. The max keeps the position at 0 when
                    // the block is 0, where nothing is rendered.
                    for (int i = 0; i < 6; ++i)
                        midi.addEvent (juce::MidiMessage::noteOn (1, chord[i], (juce::uint8)127), std::max (0, block - 1) * i / 6);
                    // The first pass ends with the wheel at the bottom of its 14-bit range and the
                    // second at the top.
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, pass == 0 ? 0 : 16383), std::max (0, block - 1));
                    const auto& out = h.render (midi, block * 2);
                    // The bound of 64 is far above full scale, so it catches a runaway signal
                    // before it becomes infinite, not ordinary loudness.
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < block * 2; ++i)
                            ASSERT_TRUE (std::isfinite (out.getSample (c, i)) && std::abs (out.getSample (c, i)) < 64.0f)
                                << "rate " << rate << " block " << block << " channels " << channels;
                }
            }

        juce::MemoryBlock stateAfter;
        h.processor->getStateInformation (stateAfter);
        EXPECT_EQ (stateBefore, stateAfter);
    }
}
} // namespace dunmere
