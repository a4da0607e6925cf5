#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (Keyswitches, ExactlyTheKeyswitchNotes)
{
    for (int note = 0; note < 128; ++note)
    {
        const bool expected = (note >= 12 && note <= 14) || note == 18 || note == 19 || (note >= 24 && note <= 32);
        EXPECT_EQ (DunmereAudioProcessor::isKeyswitch (note), expected) << note;
    }
}

TEST (Keyswitches, PickupAndArticulationNotesSetTheLiveChoices)
{
    const struct
    {
        int note, pickup, articulation;
    } cases[] {
        { 12, 0, 0 }, { 13, 1, 0 }, { 14, 2, 0 }, { 24, 2, 0 }, { 25, 2, 1 }, { 26, 2, 2 }, { 27, 2, 3 },
        { 28, 2, 4 }, { 29, 2, 5 }, { 30, 2, 5 }, { 31, 2, 7 }, { 32, 2, 8 },
    };

    ProcessorHarness h;
    for (const auto& c : cases)
    {
        h.render (midiAt ({ { juce::MidiMessage::noteOn (3, c.note, (juce::uint8) 90), 5 } }), 32);
        EXPECT_EQ (h.processor->currentPickup.load(), c.pickup) << c.note;
        EXPECT_EQ (h.processor->currentArticulation.load(), c.articulation) << c.note;
    }
}

TEST (Keyswitches, NoteOffsAndVelocityZeroNoteOnsOfKeyswitchesDoNothing)
{
    ProcessorHarness h;
    h.render (midiAt ({ { juce::MidiMessage::noteOff (1, 14), 1 }, { juce::MidiMessage::noteOn (1, 26, (juce::uint8) 0), 2 } }), 16);
    EXPECT_EQ (h.processor->currentPickup.load(), 0);
    EXPECT_EQ (h.processor->currentArticulation.load(), 0);
    EXPECT_EQ (h.processor->pendingWriteBack.load(), 0);
}

TEST (PitchWheel, PositionMapsToBendTimesRange)
{
    const struct
    {
        int value;
        float wheel;
    } cases[] { { 8192, 0.0f }, { 0, -1.0f }, { 16383, 8191.0f / 8192.0f }, { 4096, -0.5f } };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.render (midiAt ({ { juce::MidiMessage::pitchWheel (7, c.value), 3 } }), 16);
        EXPECT_FLOAT_EQ (h.processor->pitchWheel, c.wheel) << c.value;
        EXPECT_FLOAT_EQ (h.processor->appliedBend, 2.0f * c.wheel) << c.value;
    }
}

TEST (PitchWheel, BendRangeChangeIsFollowedAtTheNextBlockAndSurvivesPanic)
{
    ProcessorHarness h;
    h.render (midiAt ({ { juce::MidiMessage::pitchWheel (1, 0), 0 } }), 16);
    EXPECT_FLOAT_EQ (h.processor->appliedBend, -2.0f);

    h.setRaw ("pitch_bend_range", 5);
    h.render (16);
    EXPECT_FLOAT_EQ (h.processor->appliedBend, -12.0f);

    h.render (midiAt ({ { juce::MidiMessage::controllerEvent (9, 123, 0), 0 } }), 16);
    EXPECT_FLOAT_EQ (h.processor->pitchWheel, -1.0f);
    EXPECT_FLOAT_EQ (h.processor->appliedBend, -12.0f);
}

TEST (Panic, ControllersLeaveLiveChoicesAndParametersAlone)
{
    ProcessorHarness h;
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 13, (juce::uint8) 100), 0 },
                        { juce::MidiMessage::controllerEvent (16, 120, 0), 1 },
                        { juce::MidiMessage::controllerEvent (2, 64, 127), 2 } }),
              16);
    EXPECT_EQ (h.processor->currentPickup.load(), 1);
}
