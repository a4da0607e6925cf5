/*
 * Tests the bank of sample voices from choosing a recording to mixing it, then the whole processor
 * playing from the same kind of library. Recordings hold a constant level that differs from file
 * to file, so the rendered value reveals which one was chosen. The fixture writes files, refreshes
 * the bank and starts notes; voices then occupy slots until they end, are replaced or are stopped.
 * The processor fixture builds on it and checks that a note reaches the recordings in the
 * reference setting alone, and that they pass through the output stage.
 */
#include "WavFixtures.h"
#include "processor/Processor.h"
#include "samples/Samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace dunmere
{
using namespace wavfixtures;

namespace
{
// Equal to 2 to the power 23. Multiplying by it turns output back into 24-bit integer levels, and
// since a float holds such integers divided by a power of two exactly, the levels can be compared
// with EXPECT_EQ.
constexpr float fullScale = 8388608.0f;

// A bank that searches a temporary program folder with its own "SampleLibrary".
class SampleBank : public ::testing::Test
{
protected:
    SampleBank()
    {
        library.createDirectory();
        bank.setExecutableFolder (executableFolder);
        // The same rate as the recordings, so one rendered sample advances a voice by exactly one
        // frame.
        bank.prepare (44100.0);
    }

    // A recording that holds one level for all its frames; with two frames it
    // sounds for exactly one output sample.
    void record (const char* prefix, int note, int layer, int roundRobin, std::int32_t level, int frames = 2)
    {
        // In a helper, a failed assertion leaves the helper and not the calling test, which
        // carries on with the failure recorded.
        ASSERT_TRUE (
            writeFile (library.getChildFile (sampleFileName (prefix, note, layer, roundRobin)), mono24 (std::vector<std::int32_t> ((size_t)frames, level))));
        bank.refreshLibrary();
    }

    // Level of the first sample of a note started now, or NaN if it did not start.
    float levelOfStartedNote (int note, float velocity = 0.5f, int articulation = 0)
    {
        // NaN compares unequal to everything, itself included, so a note that failed to start also
        // fails the level check in the test.
        if (!bank.startNote (note, velocity, articulation))
            return std::nanf ("");
        // This is the mix of all sounding voices, so it equals the new note's level only if
        // earlier notes have ended; the default two-frame recordings end with this very sample.
        return bank.renderNextSample() * fullScale;
    }

    TemporaryFolder temporary;
    juce::File executableFolder = temporary.child ("bin");
    juce::File library = executableFolder.getChildFile ("SampleLibrary");
    // Declared after the temporary folder so that it is destroyed first, along with its voices and
    // the files they have mapped.
    SampleVoiceBank bank;
};
} // namespace

TEST_F (SampleBank, RoundRobinsCycleForEachNoteOnItsOwn)
{
    // The level spells out the file: 1002 is note 40 with round robin 2. Layer 2 is the one that
    // the default velocity 0.5 selects.
    for (int roundRobin = 0; roundRobin < 4; ++roundRobin)
    {
        record ("sustain", 40, 2, roundRobin, 1000 + roundRobin);
        record ("sustain", 41, 2, roundRobin, 2000 + roundRobin);
    }

    // Stops one short of a full cycle, leaving note 40 due for round robin 3 when note 41 comes in
    // between.
    for (auto expected : { 1000, 1001, 1002 })
        EXPECT_EQ (levelOfStartedNote (40), (float)expected);

    EXPECT_EQ (levelOfStartedNote (41), 2000.0f);
    EXPECT_EQ (levelOfStartedNote (40), 1003.0f);
    EXPECT_EQ (levelOfStartedNote (40), 1000.0f);
    EXPECT_EQ (levelOfStartedNote (41), 2001.0f);

    // Stopping everything also resets the counters: without that, note 40 would go on with 1001
    // and note 41 with 2002.
    bank.stopAll();
    EXPECT_EQ (levelOfStartedNote (40), 1000.0f);
    EXPECT_EQ (levelOfStartedNote (41), 2000.0f);
}

TEST_F (SampleBank, EveryAttemptAdvancesTheCounterEvenWhenItFails)
{
    for (int roundRobin = 0; roundRobin < 4; ++roundRobin)
        record ("sustain", 40, 0, roundRobin, 10 + roundRobin);
    // This stereo file is the one dead note recording and exactly the one the second attempt asks
    // for, so it is found by name and then refused when opened.
    ASSERT_TRUE (writeFile (library.getChildFile ("dead_note_n40_v0_rr1.wav"),
                            riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 24 })), chunk ("data", samples24 ({ 1, 2, 3, 4 })) })));
    bank.refreshLibrary();

    EXPECT_FALSE (bank.startNote (40, 0.1f, 1)); // no palm mute recordings: round robin 0 used up
    EXPECT_FALSE (bank.startNote (40, 0.1f, 2)); // a stereo file is rejected: round robin 1 used up
    EXPECT_FALSE (bank.startNote (40, 0.1f, 6)); // slide down has no recordings at all: 2 used up
    // Level 13 belongs to round robin 3, so the three failures used up 0, 1 and 2, and the counter
    // is shared by the articulations of a note. The next start wraps round to 0.
    EXPECT_EQ (levelOfStartedNote (40, 0.1f), 13.0f);
    EXPECT_EQ (levelOfStartedNote (40, 0.1f), 10.0f);
}

TEST_F (SampleBank, VelocityChoosesTheLayerInQuarters)
{
    for (int layer = 0; layer < 4; ++layer)
        record ("sustain", 60, layer, 0, 100 * (layer + 1));

    // The pairs sit on both sides of each quarter: 31 / 127 is 0.244 and 32 / 127 is 0.252.
    // Velocity 127 gives 1.0, which would be a fifth layer if it were not held at 3.
    const std::vector<std::pair<int, int>> velocityToLayer { { 1, 0 }, { 31, 0 }, { 32, 1 }, { 63, 1 }, { 64, 2 }, { 95, 2 }, { 96, 3 }, { 127, 3 } };

    for (const auto& [velocity, layer] : velocityToLayer)
    {
        bank.stopAll(); // round robin 0 each time
        EXPECT_EQ (levelOfStartedNote (60, (float)velocity / 127.0f), 100.0f * (float)(layer + 1)) << "velocity " << velocity;
    }
}

TEST_F (SampleBank, ASeventhVoiceReplacesSlotZeroAndAFailedStartChangesNothing)
{
    // The level equals the note number, and 1000 frames keep every voice sounding through all the
    // checks below.
    for (int note = 60; note < 67; ++note)
        record ("sustain", note, 2, 0, note, 1000);
    ASSERT_TRUE (writeFile (library.getChildFile ("sustain_n70_v2_rr0.wav"), mono24 ({ 1 })));
    bank.refreshLibrary();

    for (int note = 60; note < 66; ++note)
        ASSERT_TRUE (bank.startNote (note, 0.5f, 0));

    std::vector<const SampleVoice*> before;
    for (int slot = 0; slot < SampleVoiceBank::slotCount; ++slot)
        before.push_back (bank.voiceInSlot (slot));
    // Voices are added without scaling by their number, so six of them give 375.
    EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, 60.0f + 61 + 62 + 63 + 64 + 65);

    EXPECT_FALSE (bank.startNote (70, 0.5f, 0)); // a one-frame file is rejected
    // All slots are taken at this point. A recording must prove playable before slot 0 is given
    // up, or a bad file would silence a sounding note.
    EXPECT_EQ (bank.voiceInSlot (0), before[0]);

    ASSERT_TRUE (bank.startNote (66, 0.5f, 0));
    EXPECT_NE (bank.voiceInSlot (0), before[0]);
    for (int slot = 1; slot < SampleVoiceBank::slotCount; ++slot)
        EXPECT_EQ (bank.voiceInSlot (slot), before[(size_t)slot]) << slot;

    // The sum has 66 in place of 60, while the other five voices play on undisturbed.
    EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, 66.0f + 61 + 62 + 63 + 64 + 65);

    bank.stopAll();
    for (int slot = 0; slot < SampleVoiceBank::slotCount; ++slot)
        EXPECT_EQ (bank.voiceInSlot (slot), nullptr);
    EXPECT_EQ (bank.renderNextSample(), 0.0f);
}

TEST_F (SampleBank, AFinishedVoiceFreesItsSlot)
{
    // Four frames give three output samples, because the voice ends on reaching the last frame and
    // 40 is never heard.
    ASSERT_TRUE (writeFile (library.getChildFile ("sustain_n50_v2_rr0.wav"), mono24 ({ 10, 20, 30, 40 })));
    bank.refreshLibrary();
    ASSERT_TRUE (bank.startNote (50, 0.5f, 0));

    for (auto expected : { 10.0f, 20.0f })
    {
        EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, expected);
        EXPECT_NE (bank.voiceInSlot (0), nullptr);
    }

    // The call that returns the final sample also empties the slot, so the slot is free for a new
    // note without one more silent sample.
    EXPECT_FLOAT_EQ (bank.renderNextSample() * fullScale, 30.0f);
    EXPECT_EQ (bank.voiceInSlot (0), nullptr);
}

TEST (SampleGate, OpensOnlyInTheReferenceSetting)
{
    // The defaults describe the reference setting with the gate open. Rows are filled by position,
    // so the order of the members must match the rows below.
    struct GateCase
    {
        const char* name;
        bool autoSustain = true;
        int pickup = 0;
        float bend = 0.0f;
        float bridgeVolume = 10.0f, bridgeTone = 10.0f, neckVolume = 10.0f, neckTone = 10.0f;
        int articulation = 0;
        bool open = true;
    };

    // A bend of exactly 1e-6 already closes the gate and 9e-7 does not, so the tolerance excludes
    // its own limit. The neck controls count even though the bridge pickup is selected.
    const std::vector<GateCase> cases {
        { "reference setting" },
        { "auto sustain off", false, 0, 0.0f, 10, 10, 10, 10, 0, false },
        { "both pickups", true, 1, 0.0f, 10, 10, 10, 10, 0, false },
        { "neck pickup", true, 2, 0.0f, 10, 10, 10, 10, 0, false },
        { "pickup below range counts as bridge", true, -1, 0.0f, 10, 10, 10, 10, 0, true },
        { "wheel just off centre", true, 0, 1e-6f, 10, 10, 10, 10, 0, false },
        { "wheel off centre downwards", true, 0, -0.5f, 10, 10, 10, 10, 0, false },
        { "wheel within the centre tolerance", true, 0, 9e-7f, 10, 10, 10, 10, 0, true },
        { "bridge volume 9.99", true, 0, 0.0f, 9.99f, 10, 10, 10, 0, false },
        { "bridge tone 9.99", true, 0, 0.0f, 10, 9.99f, 10, 10, 0, false },
        { "neck volume 9.99", true, 0, 0.0f, 10, 10, 9.99f, 10, 0, false },
        { "neck tone 9.99", true, 0, 0.0f, 10, 10, 10, 9.99f, 0, false },
        { "vibrato", true, 0, 0.0f, 10, 10, 10, 10, 7, true },
        { "slide down", true, 0, 0.0f, 10, 10, 10, 10, 6, false },
        { "legato slide", true, 0, 0.0f, 10, 10, 10, 10, 8, false },
    };

    // This bank has no folder and was never prepared: the gate judges the settings alone, so an
    // open gate does not promise that a recording exists.
    const SampleVoiceBank bank;
    for (const auto& c : cases)
        EXPECT_EQ (bank.shouldUseSamples (c.autoSustain, c.pickup, c.bend, c.bridgeVolume, c.bridgeTone, c.neckVolume, c.neckTone, c.articulation), c.open)
            << c.name;
}

namespace
{
// The processor with its sample library in a temporary program folder.
class ProcessorWithLibrary : public SampleBank
{
protected:
    ProcessorWithLibrary()
    {
        // The base constructor has already created the library folder. The processor plays from
        // its own voices; the inherited bank takes no part in these tests.
        processor.setSampleLibrarySearchFolder (executableFolder);
        setParameter (ParameterIds::autoSustain, 1.0f);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // JUCE takes host values in the range 0 to 1, so the raw value is converted first. The id must
    // be a known one, since getParameter returns null otherwise.
    void setParameter (const char* id, float rawValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    juce::AudioBuffer<float> play (juce::MidiBuffer midi)
    {
        // JUCE leaves the contents of a new buffer undefined, so the checks on output rely on
        // processBlock writing every sample.
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor.refreshSampleLibrary(); // as the library watch would within a second
        processor.processBlock (buffer, midi);
        return buffer;
    }

    static constexpr double sampleRate = 44100.0;
    // Large enough for the 120-frame recording started at sample 10 to end, and its filter tail to
    // begin, inside one block.
    static constexpr int blockSize = 256;
    DunmereAudioProcessor processor;
};
} // namespace

// Note 52 at velocity 100 is layer 3: the output is the recording through the
// DC blocker and the default trim of -2 dB; its note-off does not shorten it.
TEST_F (ProcessorWithLibrary, PlaysTheRecordingThroughTheOutputStage)
{
    std::vector<std::int32_t> frames;
    // The constant 400000 gives the DC blocker something to remove; the peak of about 3400000
    // stays well below full scale.
    for (int i = 0; i < 120; ++i)
        frames.push_back ((std::int32_t) (3000000.0 * std::sin (i * 0.21) + 400000.0));
    ASSERT_TRUE (writeFile (library.getChildFile ("sustain_n52_v3_rr0.wav"), mono24 (frames)));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 10);
    // The release falls at sample 20, while the recording has to go on up to sample 128.
    midi.addEvent (juce::MidiMessage::noteOff (1, 52), 20);
    const auto output = play (midi);

    // Decibels to gain: 10 to the power -0.1, about 0.794.
    const auto trim = std::pow (10.0f, -2.0f * 0.05f);
    float lastInput = 0.0f, lastOutput = 0.0f;

    for (int i = 0; i < blockSize; ++i)
    {
        const auto frame = i - 10;
        // Samples 10 to 128 carry frames 0 to 118. The last frame, 119, is left out because the
        // voice ends on reaching it, and silence goes into the filter from there on.
        const auto x = (frame >= 0 && frame < (int)frames.size() - 1) ? (float)frames[(size_t)frame] / fullScale : 0.0f;
        // The filter state is kept before the trim, and it goes on decaying by 0.995 a sample once
        // the input is silent.
        const auto y = x - lastInput + 0.995f * lastOutput;
        lastInput = x;
        lastOutput = y;

        ASSERT_NEAR (output.getSample (0, i), y * trim, 1e-6f) << "sample " << i;
        ASSERT_NEAR (output.getSample (1, i), y * trim, 1e-6f) << "sample " << i;
    }
}

TEST_F (ProcessorWithLibrary, EveryGateConditionSendsTheNoteToTheStrings)
{
    // With all layers and round robins on disk, a missing recording cannot be the reason for an
    // empty slot. The 4000 frames outlast a block, so a started voice is still in its slot when it
    // is checked.
    for (int layer = 0; layer < 4; ++layer)
        for (int roundRobin = 0; roundRobin < 4; ++roundRobin)
            record ("sustain", 52, layer, roundRobin, 1000, 4000);

    struct Setting
    {
        const char* name;
        std::function<void()> apply;
        bool playsRecording;
    };

    // The wheel is moved in a block of its own, so the bend is already in force when the next
    // block brings the note.
    const auto pitchWheel = [this] (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, value), 0);
        play (midi);
    };

    const std::vector<Setting> settings {
        { "reference setting", [] {}, true },
        { "auto sustain off", [this] { setParameter (ParameterIds::autoSustain, 0.0f); }, false },
        { "both pickups", [this] { setParameter (ParameterIds::pickup, 1.0f); }, false },
        { "neck pickup", [this] { setParameter (ParameterIds::pickup, 2.0f); }, false },
        { "bridge volume 9.99", [this] { setParameter (ParameterIds::bridgeVolume, 9.99f); }, false },
        { "bridge tone 9.99", [this] { setParameter (ParameterIds::bridgeTone, 9.99f); }, false },
        { "neck volume 9.99", [this] { setParameter (ParameterIds::neckVolume, 9.99f); }, false },
        { "neck tone 9.99", [this] { setParameter (ParameterIds::neckTone, 9.99f); }, false },
        { "wheel off centre", [&] { pitchWheel (8192 + 300); }, false },
        { "slide down", [this] { setParameter (ParameterIds::articulation, 6.0f); }, false },
    };

    for (const auto& setting : settings)
    {
        setting.apply();

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)90), 0);
        play (midi);
        // Slot 0 is the first to be filled in an empty bank, so it alone tells whether the note
        // went to the recordings.
        EXPECT_EQ (processor.sampleVoices().voiceInSlot (0) != nullptr, setting.playsRecording) << setting.name;

        // Back to the reference setting and a silent bank.
        for (const auto* id : { ParameterIds::bridgeVolume, ParameterIds::bridgeTone, ParameterIds::neckVolume, ParameterIds::neckTone })
            setParameter (id, 10.0f);
        setParameter (ParameterIds::autoSustain, 1.0f);
        setParameter (ParameterIds::pickup, 0.0f);
        setParameter (ParameterIds::articulation, 0.0f);
        pitchWheel (8192);
        // Empties the slots. Otherwise the voice from the reference setting would still be there
        // and the next pass would take it for its own. The wheel is centred before this because
        // that plays another block.
        processor.releaseResources();
    }
}
} // namespace dunmere
