/*
 * Checks how parameter values reach the audio side: read once at the start of a block, overridden
 * by a keyswitch choice until that is written back, and replaced by what the editor or a restored
 * state sets. Most tests run LiveParameters alone over raw values from OwnValues and play both
 * threads' parts in turn on one thread; the one on the editor and restored states uses a whole
 * processor. The last test checks which rows of the parameter table presets leave alone.
 */
#include "processor/LiveParameters.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace dunmere
{
namespace
{
using Written = std::vector<std::pair<std::string, int>>;

// Live parameters over raw values of their own, every one at its default.
struct OwnValues
{
    OwnValues()
    {
        // The values follow the table's order, the same order in which sources() hands them out.
        for (size_t i = 0; i < parameterTable().size(); ++i)
            raw[i] = parameterTable()[i].defaultValue;
    }

    std::atomic<float>& operator[] (const char* id)
    {
        // Compared as strings, because comparing two const char pointers would compare addresses.
        for (size_t i = 0; i < parameterTable().size(); ++i)
            if (std::string (parameterTable()[i].id) == id)
                return raw[i];
        // An unknown id fails the test but does not stop it, since a reference has to be returned;
        // the first value stands in.
        ADD_FAILURE() << "no parameter " << id;
        return raw[0];
    }

    LiveParameters::Sources sources()
    {
        // The pointers lead into this object, so it must outlive the LiveParameters built on them.
        // The tests declare it first, which destroys it last.
        LiveParameters::Sources s;
        for (size_t i = 0; i < parameterTable().size(); ++i)
            s.push_back (&raw[i]);
        return s;
    }

    // Made at full size at once: atomics can be neither copied nor moved, so the vector could not
    // grow later.
    std::vector<std::atomic<float>> raw = std::vector<std::atomic<float>> (parameterTable().size());
};

Written writeBack (LiveParameters& live)
{
    Written written;
    // Only records what is handed over. The parameter itself is not set, so afterwards it still
    // has its old value.
    live.writeBackKeyswitchChoices ([&] (const char* id, int index) { written.emplace_back (id, index); });
    return written;
}

juce::MidiBuffer keyswitch (int note) { return midiAt ({ { juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0 } }); }
} // namespace

TEST (LiveParameters, ABlockReadsEveryParameterOnceAndKeepsItsValuesUntilTheNext)
{
    OwnValues values;
    LiveParameters live (values.sources());
    values["capo"] = 5.0f;
    values["output"] = -7.5f;
    values["bridge_tone"] = NAN;
    EXPECT_EQ (live.block().capoFret, 0) << "not read before the block starts";

    const auto& block = live.readBlock();
    EXPECT_EQ (block.capoFret, 5);
    EXPECT_FLOAT_EQ (block.outputTrimDb, -7.5f);
    EXPECT_FLOAT_EQ (block.pickupControls.bridgeTone, 10.0f) << "a non-number plays fully open";
    EXPECT_TRUE (std::isnan (block.pickupControlsAsSet.bridgeTone)) << "and the sample gate sees it as set";

    values["capo"] = 7.0f;
    // Both reads follow the same change: block() stays at 5 until the next readBlock, while capo()
    // already gives 7.
    EXPECT_EQ (live.block().capoFret, 5) << "the block keeps what it read";
    EXPECT_EQ (live.capo(), 7) << "other threads read the value as it stands";
}

TEST (LiveParameters, MissingSourcesReadAsTheirDefaults)
{
    // With no sources at all, each value has to come from the table's defaults.
    const LiveParameters live ({});
    const auto values = live.now();
    EXPECT_EQ (values.pickup, Pickup::bridge);
    EXPECT_FLOAT_EQ (values.pitchBendRangeSemitones, 2.0f);
    EXPECT_FLOAT_EQ (values.outputTrimDb, -2.0f);
    EXPECT_FLOAT_EQ (values.pickupControls.neckVolume, 10.0f);
    EXPECT_FLOAT_EQ (values.strumMilliseconds, defaultStrumMilliseconds);
}

TEST (LiveParameters, AKeyswitchChoiceWinsUntilWrittenBackThenTheParameterHoldsIt)
{
    OwnValues values;
    LiveParameters live (values.sources());
    live.readBlock();
    live.chooseByKeyswitch (LiveParameters::KeyswitchChoice::pickup, Pickup::neck);
    EXPECT_EQ (live.block().pickup, Pickup::neck) << "at once, within the block";

    // Reading the parameters again must not undo the choice: the raw value is still Bridge.
    live.readBlock();
    EXPECT_EQ (live.block().pickup, Pickup::neck) << "and in the next blocks, while the parameter still says Bridge";

    EXPECT_EQ (writeBack (live), (Written { { "pickup", Pickup::neck } }));
    EXPECT_EQ (writeBack (live), Written {}) << "written once";
    EXPECT_EQ (live.readBlock().pickup, Pickup::bridge) << "the parameter (never written here) holds again";
}

// A keyswitch on the audio thread while the message thread writes the
// previous choice: the new one is not lost.
TEST (LiveParameters, AChoiceMadeDuringTheWriteBackWaitsForTheNextOne)
{
    OwnValues values;
    LiveParameters live (values.sources());
    live.chooseByKeyswitch (LiveParameters::KeyswitchChoice::articulation, Articulation::vibrato);

    Written written;
    // The callback plays both threads: it stores Vibrato as the message thread would, and a new
    // choice arrives before it returns. Were the waiting choice cleared after the callback, Palm
    // Mute would be lost.
    live.writeBackKeyswitchChoices (
        [&] (const char* id, int index)
        {
            written.emplace_back (id, index);
            values[id] = (float)index;
            live.chooseByKeyswitch (LiveParameters::KeyswitchChoice::articulation, Articulation::palmMute);
        });
    EXPECT_EQ (written, (Written { { "articulation", Articulation::vibrato } }));
    EXPECT_EQ (live.articulation(), Articulation::palmMute);
    EXPECT_EQ (writeBack (live), (Written { { "articulation", Articulation::palmMute } }));
}

// What the message thread sets wins over a keyswitch choice still waiting.
TEST (LiveParameters, TheEditorAndARestoredStateWinOverAWaitingKeyswitch)
{
    ProcessorHarness h;
    h.render (keyswitch (31), 16); // Vibrato
    h.processor->selectArticulation (Articulation::deadNote);
    // Zero means that nothing was waiting any more, so the dropped Vibrato cannot come back later
    // and overwrite the editor's choice.
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 0);
    h.render (16);
    EXPECT_EQ (h.processor->liveParameters().block().articulation, Articulation::deadNote);

    ProcessorHarness saved;
    saved.setRaw (ParameterIds::pickup, 1.0f);
    juce::MemoryBlock state;
    saved.processor->getStateInformation (state);

    // Another choice is left waiting, so that the restored state has something to win over.
    h.render (keyswitch (14), 16); // Neck
    h.processor->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (h.processor->liveParameters().pickup(), Pickup::both);
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 0);
}

// Controller set-up survives a preset change; what a sound is made of does not.
TEST (ParameterTable, OnlyTheControllerSetUpIsLeftAloneByPresets)
{
    std::vector<std::string> agnostic;
    for (const auto& row : parameterTable())
        if (row.presetAgnostic)
            agnostic.emplace_back (row.id);
    // Compares the whole list in table order, so marking another row, or moving one of these past
    // another, fails until the list here is changed too.
    EXPECT_EQ (agnostic,
               (std::vector<std::string> { ParameterIds::pitchBendRange, ParameterIds::midiMode, ParameterIds::programChange, ParameterIds::strumKeys }));
}
} // namespace dunmere
