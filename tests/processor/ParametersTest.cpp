/*
 * Checks the processor's parameters against a table of expected rows, then their saved state and
 * the way keyswitches reach them. A value exists twice, as the parameter and as the live value:
 * setting the parameter moves the live one at once, while a keyswitch moves the live one first and
 * the parameter follows on the message thread or through writeBackKeyswitchChoices. The state
 * tests make a blob from a processor or from XML text, hand it to setStateInformation and compare
 * raw and live values afterwards. Where a blob is refused, StateCodec::read is asked for the
 * reason as well.
 */
#include "processor/StateCodec.h"
#include "support/ExpectedParameters.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace dunmere
{
namespace
{
juce::MemoryBlock stateOf (DunmereAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Wraps hand-written XML in the binary form a host would hand back. The text has to be
// well-formed, since parseXML gives null otherwise and the result is dereferenced at once.
juce::MemoryBlock stateFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// Keyed by id, so two processors, or one before and after, compare with a single ==. The ids come
// from the expected table and not from the processor.
std::map<juce::String, float> rawValues (ProcessorHarness& h)
{
    std::map<juce::String, float> values;
    for (const auto& row : expectedParameters())
        values[row.id] = h.raw (row.id);
    return values;
}

} // namespace

TEST (Parameters, LayoutMatchesTheTableInOrder)
{
    ProcessorHarness h;
    const auto& parameters = h.processor->getParameters();
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ (parameters.size(), (int)expectedParameters().size());

    for (size_t i = 0; i < expectedParameters().size(); ++i)
    {
        const auto& row = expectedParameters()[i];
        SCOPED_TRACE (row.id);
        // The range and its steps are available only through RangedAudioParameter, so a parameter
        // of another type ends the test here.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int)i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        // The hint is part of what JUCE uses to identify a parameter in some plug-in formats, so
        // it is pinned along with the id.
        EXPECT_EQ (parameter->getVersionHint(), row.versionHint);
        EXPECT_EQ (parameter->getLabel(), "");
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // A skew of 1 without symmetry means that a host's 0 to 1 maps linearly onto the range.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_FLOAT_EQ (h.raw (row.id), row.defaultValue);

        // Works in both directions: a choice parameter must list the row's texts in order, and a
        // row marked as a choice fails if the parameter is of another type.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            EXPECT_EQ (choice->choices, juce::StringArray (row.choices.data(), (int)row.choices.size()));
        else
            EXPECT_NE (row.kind, ExpectedKind::choice);
    }

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (h.processor->parameters.getParameter ("auto_sustain")), nullptr);
}

TEST (Parameters, LiveValuesStartEqualToParametersAndFollowThem)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    // Read before anything is set, so the live values must already match the defaults at
    // construction.
    EXPECT_EQ (p.liveParameters().pickup(), 0);
    EXPECT_EQ (p.liveParameters().articulation(), 0);
    EXPECT_FALSE (p.liveParameters().autoSustain());

    h.setRaw ("pickup", 2);
    h.setRaw ("articulation", 7);
    h.setRaw ("auto_sustain", 1);
    EXPECT_EQ (p.liveParameters().pickup(), 2);
    EXPECT_EQ (p.liveParameters().articulation(), 7);
    EXPECT_TRUE (p.liveParameters().autoSustain());
}

TEST (Parameters, LiveValuesRoundAndClampWhatTheParametersHold)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    // Each row stores one value and names what both live values must then be. 1.4 goes down to 1,
    // 1.6 up to 2 and the half 4.5 up to 5, while -3 stops at 0, 7 at the last pickup, 2, and 12
    // at the last articulation, 8.
    const struct
    {
        const char* id;
        float value;
        int expectedPickup, expectedArticulation;
    } cases[] {
        { "pickup", 1.4f, 1, 0 },        { "pickup", 1.6f, 2, 0 },        { "pickup", -3.0f, 0, 0 },      { "pickup", 7.0f, 2, 0 },
        { "articulation", 12.0f, 0, 8 }, { "articulation", -1.0f, 0, 0 }, { "articulation", 4.5f, 0, 5 },
    };
    for (const auto& c : cases)
    {
        // Both go back to 0 first, so the parameter a row does not name is expected at 0 whatever
        // the row before stored.
        storeRaw (p, "pickup", 0);
        storeRaw (p, "articulation", 0);
        storeRaw (p, c.id, c.value);
        EXPECT_EQ (p.liveParameters().pickup(), c.expectedPickup) << c.id << " " << c.value;
        EXPECT_EQ (p.liveParameters().articulation(), c.expectedArticulation) << c.id << " " << c.value;
    }

    // The switch turns on at exactly 0.5, which the two values around it pin down.
    storeRaw (p, "auto_sustain", 0.49f);
    EXPECT_FALSE (p.liveParameters().autoSustain());
    storeRaw (p, "auto_sustain", 0.5f);
    EXPECT_TRUE (p.liveParameters().autoSustain());
}

TEST (Parameters, PitchBendRangeLookup)
{
    ProcessorHarness h;
    // The parameter holds an index into this list and not a number of semitones. The default of 2
    // semitones is therefore index 1.
    const float expected[] { 1, 2, 3, 5, 7, 12, 24 };
    EXPECT_FLOAT_EQ (h.processor->pitchBendRangeSemitones(), 2.0f);
    for (int index = 0; index < 7; ++index)
    {
        h.setRaw ("pitch_bend_range", (float)index);
        EXPECT_FLOAT_EQ (h.processor->pitchBendRangeSemitones(), expected[index]);
    }
}

TEST (SavedState, FreshStateHasTheBinaryXmlLayoutAndDefaults)
{
    ProcessorHarness h;
    const auto state = stateOf (*h.processor);
    // Eight bytes of header and the closing zero make nine, so anything longer has some text and
    // the reads below stay inside the blob.
    ASSERT_GT (state.getSize(), 9u);

    const auto* bytes = static_cast<const uint8_t*> (state.getData());
    // Two little-endian integers lead the blob, the magic number and the text's length in bytes.
    // The length leaves out the zero byte that ends the text, hence the extra 1 in the total.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto textLength = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (state.getSize(), 8u + textLength + 1u);
    EXPECT_EQ (bytes[8 + textLength], 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int)textLength));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DunmereState");

    std::map<juce::String, double> saved;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        saved[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    // Must come before the loop, because saved[row.id] inserts 0 for an id that is not there, and
    // that would pass for a row whose default is 0.
    ASSERT_EQ (saved.size(), expectedParameters().size());
    for (const auto& row : expectedParameters())
        EXPECT_NEAR (saved[row.id], row.defaultValue, 1e-6) << row.id;
}

TEST (SavedState, RoundTripsIntoAnotherProcessor)
{
    ProcessorHarness source;
    // Index 2, index 3, two fractions, a switch and the bend range at index 5, which reads back as
    // 12 semitones below.
    source.setRaw ("pickup", 2);
    source.setRaw ("articulation", 3);
    source.setRaw ("bridge_tone", 4.25f);
    source.setRaw ("output", -7.5f);
    source.setRaw ("auto_sustain", 1);
    source.setRaw ("pitch_bend_range", 5);
    const auto state = stateOf (*source.processor);

    ProcessorHarness target;
    // The live values are checked with no render in between, so the restore itself has to update
    // them.
    target.processor->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (rawValues (target), rawValues (source));
    EXPECT_EQ (target.processor->liveParameters().pickup(), 2);
    EXPECT_EQ (target.processor->liveParameters().articulation(), 3);
    EXPECT_TRUE (target.processor->liveParameters().autoSustain());
    EXPECT_FLOAT_EQ (target.processor->pitchBendRangeSemitones(), 12.0f);

    // Restoring the same state again changes nothing.
    target.processor->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (rawValues (target), rawValues (source));
    EXPECT_EQ (target.processor->liveParameters().pickup(), 2);
}

TEST (SavedState, RestoredValuesAreClampedAndSnapped)
{
    // The root's tag is not DunmereState, yet its children apply. 9 and -50 are clamped to 8 and
    // -24, 11 to 10, and 1.3 snaps to 1. The unknown id is passed over without spoiling the
    // others.
    ProcessorHarness h;
    const auto state = stateFromXml (R"(<Anything><PARAM id="articulation" value="9"/><PARAM id="output" value="-50"/>)"
                                     R"(<PARAM id="pickup" value="1.3"/><PARAM id="bridge_volume" value="11"/>)"
                                     R"(<PARAM id="not_a_parameter" value="3"/></Anything>)");
    h.processor->setStateInformation (state.getData(), (int)state.getSize());

    EXPECT_FLOAT_EQ (h.raw ("articulation"), 8.0f);
    EXPECT_EQ (h.processor->liveParameters().articulation(), 8);
    EXPECT_FLOAT_EQ (h.raw ("output"), -24.0f);
    EXPECT_FLOAT_EQ (h.raw ("pickup"), 1.0f);
    EXPECT_EQ (h.processor->liveParameters().pickup(), 1);
    EXPECT_FLOAT_EQ (h.raw ("bridge_volume"), 10.0f);
}

TEST (SavedState, UnacceptableBlobsChangeNothing)
{
    ProcessorHarness h;
    // Neither value is a default, so a refused blob that reset the parameters would be noticed
    // too.
    h.setRaw ("pickup", 1);
    h.setRaw ("neck_tone", 3.0f);
    const auto before = rawValues (h);

    const auto good = stateFromXml (R"(<DunmereState><PARAM id="pickup" value="2"/></DunmereState>)");
    // Writes the header independently of the text, so the length can contradict it. Otherwise the
    // layout is the real one, with the closing zero.
    auto withMagic = [] (uint32_t magic, int32_t length, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int)magic);
        out.writeInt (length);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const std::vector<std::pair<const char*, juce::MemoryBlock>> blobs {
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },         { "wrong magic", withMagic (0x12345678u, 10, "<A/>") },
        { "zero length", withMagic (0x21324356u, 0, "<DunmereState/>") }, { "negative length", withMagic (0x21324356u, -5, "<DunmereState/>") },
        { "not xml", withMagic (0x21324356u, 11, "hello world") },        { "empty", juce::MemoryBlock() },
    };

    // One processor takes all the blobs in turn, so the values must outlast the whole series and
    // not just a single refusal.
    for (const auto& [what, blob] : blobs)
    {
        h.processor->setStateInformation (blob.getData(), (int)blob.getSize());
        EXPECT_EQ (rawValues (h), before) << what;
        EXPECT_EQ (h.processor->liveParameters().pickup(), 1) << what;
    }

    // The codec the tools share says why.
    const std::vector<std::pair<size_t, const char*>> reasons {
        { 0, "8-byte header" }, { 1, "magic number" }, { 2, "length of zero" }, { 3, "length of zero" }, { 4, "not well-formed XML" }, { 5, "8-byte header" },
    };
    // Each index points into blobs above, so a change of order there has to be followed here. A
    // negative length is reported in the same words as a zero one.
    for (const auto& [index, reason] : reasons)
    {
        const auto read = StateCodec::read (blobs[index].second.getData(), (int)blobs[index].second.getSize());
        EXPECT_FALSE (read.state.has_value()) << blobs[index].first;
        EXPECT_TRUE (read.error.contains (reason)) << blobs[index].first << ": " << read.error;
    }
}

// A save names its revision; a state without one was saved before revisions
// were written and loads as it always did; one the instrument does not know
// is refused and changes nothing.
TEST (SavedState, CarriesItsRevisionAndRefusesOnesItCannotRead)
{
    ProcessorHarness fresh;
    const auto saved = stateOf (*fresh.processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("revision"), juce::String (StateCodec::currentRevision));

    // The attribute is pasted right after the tag's name, which is why the texts begin with a
    // space. No attribute at all loads, but an empty one is refused like a word or a negative
    // number. The row with 2 stands for a revision still unknown and has to move up once
    // currentRevision reaches it.
    const struct
    {
        const char* revisionAttribute;
        bool restored;
    } cases[] { { "", true },
                { R"( revision="0")", true },
                { R"( revision="1")", true },
                { R"( revision="2")", false },
                { R"( revision="-1")", false },
                { R"( revision="one")", false },
                { R"( revision="")", false } };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        const auto state = stateFromXml (juce::String ("<DunmereState") + c.revisionAttribute + R"(><PARAM id="pickup" value="2"/></DunmereState>)");
        const auto read = StateCodec::read (state.getData(), (int)state.getSize());
        h.processor->setStateInformation (state.getData(), (int)state.getSize());
        EXPECT_EQ (read.state.has_value(), c.restored) << c.revisionAttribute;
        // 0 is the pickup of a fresh processor, so a refused state must leave it there.
        EXPECT_EQ (h.processor->liveParameters().pickup(), c.restored ? 2 : 0) << c.revisionAttribute;
        if (!c.restored)
            EXPECT_TRUE (read.error.contains ("revision")) << c.revisionAttribute << ": " << read.error;
        else
            EXPECT_FALSE (read.state->hasProperty ("revision")) << "the revision is the form's, not a property of the tree";
    }
}

TEST (SavedState, LengthLongerThanTheBlobReadsOnlyWhatIsThere)
{
    ProcessorHarness h;
    juce::MemoryOutputStream out;
    const juce::String text (R"(<DunmereState><PARAM id="pickup" value="2"/></DunmereState>)");
    out.writeInt ((int)0x21324356u);
    // Claims a gigabyte of text and leaves out the closing zero, so the reader has to stop at the
    // blob's own end and still find the whole element.
    out.writeInt (1 << 30);
    out << text;
    const auto blob = out.getMemoryBlock();
    h.processor->setStateInformation (blob.getData(), (int)blob.getSize());
    EXPECT_EQ (h.processor->liveParameters().pickup(), 2);
}

TEST (WriteBack, SelectArticulationIsOneGesture)
{
    ProcessorHarness h;
    GestureCounter counter;
    // Counts gestures only between adding and removing. The counter is a local, so it has to be
    // taken off before it goes out of scope.
    h.processor->addListener (&counter);
    h.processor->selectArticulation (4);
    h.processor->removeListener (&counter);

    EXPECT_EQ (h.processor->liveParameters().articulation(), 4);
    EXPECT_FLOAT_EQ (h.raw ("articulation"), 4.0f);
    // A host records a change as begin, change and end. One of each means the selection arrives as
    // a single automation step.
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (counter.changes, 1);
}

TEST (WriteBack, KeyswitchChangesTheLiveValueAtOnceAndTheParameterOnTheMessageThread)
{
    ProcessorHarness h;
    // Note 14 selects pickup 2 and note 25 articulation 1, both within one block.
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 10 }, { juce::MidiMessage::noteOn (1, 25, (juce::uint8)100), 20 } }), 64);

    EXPECT_EQ (h.processor->liveParameters().pickup(), 2);
    EXPECT_EQ (h.processor->liveParameters().articulation(), 1);
    // Still the old value, since nothing has run on the message thread since the render.
    EXPECT_FLOAT_EQ (h.raw ("pickup"), 0.0f);

    // The count is of choices that were waiting, one per parameter. The first call takes both,
    // which leaves the second with nothing.
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 2) << "both choices waited";
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 0) << "none waits any longer";
    EXPECT_FLOAT_EQ (h.raw ("pickup"), 2.0f);
    EXPECT_FLOAT_EQ (h.raw ("articulation"), 1.0f);

    ProcessorHarness restored;
    // Saved after the write-back, so the state holds the choice made by key and another processor
    // starts with it.
    const auto state = stateOf (*h.processor);
    restored.processor->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (restored.processor->liveParameters().pickup(), 2);
}

TEST (WriteBack, SeveralKeyswitchesBeforeTheUpdateWriteTheLatestValueOnce)
{
    ProcessorHarness h;
    // Both notes select a pickup, first 2 and one sample later 1. Only the later choice may reach
    // the parameter.
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 1 }, { juce::MidiMessage::noteOn (1, 13, (juce::uint8)100), 2 } }), 16);
    GestureCounter counter;
    // Added after the render, so the single begin it counts comes from the write-back.
    h.processor->addListener (&counter);
    h.processor->writeBackKeyswitchChoices();
    h.processor->removeListener (&counter);

    EXPECT_FLOAT_EQ (h.raw ("pickup"), 1.0f);
    EXPECT_EQ (counter.begins, 1);
}

TEST (WriteBack, MessageThreadWritesTheChoiceBackWithinMilliseconds)
{
    ProcessorHarness h;
    h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 31, (juce::uint8)100), 0 } }), 16);
    EXPECT_FLOAT_EQ (h.raw ("articulation"), 0.0f);

    // Runs the message loop in slices of 5 ms, at most 100 of them, about half a second. The limit
    // 6.5 lies between the old value 0 and the expected 7, so the loop ends as soon as the
    // parameter has changed.
    for (int i = 0; i < 100 && h.raw ("articulation") < 6.5f; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FLOAT_EQ (h.raw ("articulation"), 7.0f);
    // The message thread has already taken the choice, so calling by hand finds nothing left to
    // write.
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 0);
}

TEST (SavedState, ValuesThatAreNotFiniteNumbersCountAsMissing)
{
    // Starts from bridge_volume 4 and pickup 1, then restores a state that holds the given
    // children and a good neck_tone after them.
    auto restore = [] (const juce::String& children)
    {
        ProcessorHarness h;
        h.setRaw ("bridge_volume", 4.0f);
        h.setRaw ("pickup", 1);
        const auto state = stateFromXml ("<DunmereState>" + children + R"(<PARAM id="neck_tone" value="2.5"/></DunmereState>)");
        h.processor->setStateInformation (state.getData(), (int)state.getSize());
        return h;
    };

    // The yardstick is a state that lacks these children altogether, so the test needs no opinion
    // on what a missing value turns into.
    auto withoutThem = restore ("");
    // "1e999" is written like a number but overflows to infinity, and "3 dB" starts with one but
    // has text behind it, so it counts as missing and not as 3.
    for (const char* bad : { "nan", "NaN", "inf", "-inf", "1e999", "loud", "", "3 dB" })
    {
        auto h = restore (juce::String (R"(<PARAM id="bridge_volume" value=")") + bad + R"("/><PARAM id="pickup" value=")" + bad + R"("/>)");
        EXPECT_EQ (rawValues (h), rawValues (withoutThem)) << bad;
        EXPECT_EQ (h.processor->liveParameters().pickup(), withoutThem.processor->liveParameters().pickup()) << bad;
        EXPECT_FLOAT_EQ (h.raw ("neck_tone"), 2.5f) << "the other children still apply";

        // A value that is not finite would spread through the audio, so a note is rendered to show
        // that none got past the parameters.
        h.render (midiAt ({ { juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 0 } }), 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (h.buffer.getSample (0, i))) << bad;
    }
}

TEST (SavedState, RandomParameterSetsSurviveSaveRestoreAndSaveByteForByte)
{
    // A fixed seed repeats the same sequence on every run, so the round named in a failure can be
    // reached again.
    juce::Random random (20261220);
    // The same pair serves all rounds, so a value the target kept from the round before would show
    // as a difference.
    DunmereAudioProcessor source, target;
    for (int round = 0; round < 10000; ++round)
    {
        // Takes a share from 0 to 1 and not a raw value, so random floats reach any parameter's
        // range without knowing it.
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        juce::MemoryBlock saved, savedAgain;
        source.getStateInformation (saved);
        target.setStateInformation (saved.getData(), (int)saved.getSize());
        target.getStateInformation (savedAgain);
        // Equal bytes mean that loading changes nothing it reads: a saved value has to come
        // through clamping and snapping as it was, or the second save would drift from the first.
        ASSERT_EQ (saved, savedAgain) << "round " << round;
    }
}
} // namespace dunmere
