// MIDI controllers mapped to parameters: what can be learned, how 7-bit and
// 14-bit controllers move their parameter, and the map through the processor,
// its saved state and preset loads.
#include "processor/MidiMap.h"
#include "processor/FactoryPresets.h"
#include "processor/Preset.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace dunmere
{
namespace
{
constexpr int blockSize = 512;
constexpr int notePosition = 16; // after every controller message a test sends first

// Gives the index that MidiMap takes as its parameter, counted from the start of the table. The id
// has to be one the table holds.
int rowOf (const char* id) { return (int)(findParameterRow (id) - parameterTable().data()); }

juce::MidiMessage cc (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); }

// Puts the messages one sample apart from 0, which keeps their order. Sixteen fit ahead of the
// note at 16.
juce::MidiBuffer eventsOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& message : messages)
        midi.addEvent (message, position++);
    return midi;
}

// Plays note 52 once, never releases it, and returns channel 0 of 40 blocks, 20480 samples in all.
// The controllers go into the first block alone, so the note starts with them already applied.
std::vector<float> renderNote (ProcessorHarness& h, std::initializer_list<juce::MidiMessage> before)
{
    std::vector<float> out;
    auto midi = eventsOf (before);
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), notePosition);
    for (int b = 0; b < 40; ++b)
    {
        const auto& buffer = h.render (b == 0 ? midi : juce::MidiBuffer {}, blockSize);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

// The mean square of the first difference over the mean square: the squared
// frequency, in radians per sample, the signal's power centres on, a measure
// of brightness computed from the samples alone.
double brightness (const std::vector<float>& samples)
{
    // For a sine of w radians per sample the ratio is 2 - 2 cos w, close to w squared when w is
    // small. Silence would divide zero by zero, so the samples must hold some signal. The loop
    // starts at 1 because the first sample has none before it.
    double power = 0.0, slopePower = 0.0;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        power += (double)samples[i] * samples[i];
        const auto slope = (double)samples[i] - samples[i - 1];
        slopePower += slope * slope;
    }
    return slopePower / power;
}
} // namespace

TEST (MidiMap, ControllersWithAFixedMeaningCannotBeLearned)
{
    // In the MIDI standard 0 and 32 select banks, 6 and 38 enter data, 96 to 101 step and address
    // registered parameters, and 120 to 127 are channel mode messages. The last two numbers lie
    // just outside the range of a controller.
    for (const int controller : { 0, 32, 6, 38, 96, 97, 98, 99, 100, 101, 120, 121, 122, 123, 124, 125, 126, 127, -1, 128 })
    {
        MidiMap map;
        EXPECT_FALSE (MidiMap::isLearnable (controller)) << controller;
        EXPECT_FALSE (map.assign (controller, rowOf ("bridge_tone"))) << controller;
        // Learning goes another way than assign, so it needs its own refusal: the message maps
        // nothing and learning stays armed.
        map.learn (rowOf ("bridge_tone"));
        EXPECT_FALSE (map.handle (controller, 64).has_value()) << controller;
        EXPECT_TRUE (map.isEmpty()) << controller;
        EXPECT_EQ (map.learningParameter(), rowOf ("bridge_tone")) << controller; // still waiting for a learnable one
    }
    // Several of these sit right beside a refused number, such as 31 and 33 around 32, 95 and 102
    // around 96 to 101, and 119 below 120, so a range that is off by one shows here.
    for (const int controller : { 1, 7, 11, 20, 31, 33, 63, 64, 95, 102, 119 })
        EXPECT_TRUE (MidiMap::isLearnable (controller)) << controller;
    // Table rows run from 0 to size - 1, so the size itself is the first index past them.
    EXPECT_FALSE (MidiMap().assign (20, (int)parameterTable().size()));
}

TEST (MidiMap, SevenAndFourteenBitControllersMoveTheirParameterAcrossItsRange)
{
    MidiMap map;
    // Without the third argument the mapping is 7-bit, and a value's share is value / 127.
    ASSERT_TRUE (map.assign (20, rowOf ("bridge_tone")));
    EXPECT_FALSE (map.handle (21, 127).has_value());
    EXPECT_FLOAT_EQ (map.handle (20, 127)->share, 1.0f);
    EXPECT_FLOAT_EQ (map.handle (20, 0)->share, 0.0f);
    EXPECT_EQ (map.handle (20, 64)->parameterIndex, rowOf ("bridge_tone"));

    // Learned from a controller that sends its partner right after: 14-bit.
    map.learn (rowOf ("neck_tone"));
    // The first message already completes the learning and moves the parameter as a 7-bit value,
    // 64 / 127 = 0.5039, because nothing yet tells that a partner will follow.
    EXPECT_FLOAT_EQ (map.handle (7, 64)->share, 64.0f / 127.0f);
    // Controller 39 is 7 + 32, the low half of the pair. Arriving right after 7, it turns the
    // mapping into a fine one, and the share becomes 8192 / 16383 = 0.50003.
    EXPECT_FLOAT_EQ (map.handle (39, 0)->share, 64.0f * 128.0f / 16383.0f);
    ASSERT_TRUE (map.mappingOf (7).has_value());
    EXPECT_TRUE (map.mappingOf (7)->fine);
    // The high half is remembered until its partner comes: 64 and then 127 make 8192 + 127 = 8319
    // of 16383, about 0.5078.
    map.handle (7, 64);
    EXPECT_FLOAT_EQ (map.handle (39, 127)->share, (64.0f * 128.0f + 127.0f) / 16383.0f);
    // Both halves at 127 make 16256 + 127 = 16383, so a fine controller reaches exactly 1.
    map.handle (7, 127);
    EXPECT_FLOAT_EQ (map.handle (39, 127)->share, 1.0f);

    // Learned from a controller that sends no partner: 7-bit, and its n+32 stays free.
    map.learn (rowOf ("output"));
    // The next message is controller 1 and not 40, so 8 stays 7-bit. Learning ended with 8, so 1
    // is not picked up in its place.
    map.handle (8, 10);
    map.handle (1, 10);
    EXPECT_FALSE (map.mappingOf (8)->fine);
    EXPECT_EQ (map.mappingOf (1), std::nullopt);
    EXPECT_FALSE (map.handle (40, 3).has_value());

    // Forgetting goes by parameter and has to release both halves of the fine pair, 7 and 39,
    // while the mapping of 8 to the output stays.
    map.forget (rowOf ("neck_tone"));
    EXPECT_FALSE (map.handle (7, 64).has_value());
    EXPECT_FALSE (map.handle (39, 64).has_value());
    EXPECT_EQ (map.mappingFor (rowOf ("output"))->controller, 8);
}

// Without a map every controller plays as before: nothing moves, sample for sample.
TEST (MidiMap, AnEmptyMapIgnoresTheModulationWheelThePedalAndEveryOtherController)
{
    // Two separate processors, so that neither render starts from what the other left behind.
    // Comparing for exact equality relies on equal input giving equal samples.
    ProcessorHarness plain, moved;
    const auto reference = renderNote (plain, {});
    const auto withControllers = renderNote (moved, { cc (1, 127), cc (11, 0), cc (64, 127), cc (7, 0), cc (20, 0), cc (74, 0) });
    EXPECT_EQ (reference, withControllers);
    // No choice is waiting for the message thread, so the controllers moved no live value either.
    EXPECT_EQ (moved.writeBackKeyswitchChoices(), 0);
    EXPECT_EQ (moved.raw ("auto_sustain"), 0.0f);
}

TEST (MidiMap, AMappedControllerPlaysAtOnceAndItsParameterFollows)
{
    ProcessorHarness h, unmoved;
    // One continuous parameter and one switch, because both kinds have to take a controller's
    // value.
    h.processor->midiMap().assign (20, rowOf ("bridge_tone"));
    h.processor->midiMap().assign (64, rowOf ("auto_sustain"));

    const auto dark = renderNote (h, { cc (20, 0), cc (64, 127) });
    // Checked before any write-back: the live values have moved during the render, while the raw
    // parameter still shows its old 10.
    EXPECT_FLOAT_EQ (h.processor->liveParameters().now().pickupControls.bridgeTone, 0.0f);
    EXPECT_TRUE (h.processor->liveParameters().autoSustain());
    EXPECT_EQ (h.raw ("bridge_tone"), 10.0f); // the parameter follows on the message thread
    // The count is the number of parameters that were waiting, here the tone and the sustain. A
    // second call finds none.
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 2);
    EXPECT_EQ (h.raw ("bridge_tone"), 0.0f);
    EXPECT_EQ (h.raw ("auto_sustain"), 1.0f);
    EXPECT_EQ (h.writeBackKeyswitchChoices(), 0);

    // The same note with the tone left at its default of 10 is the yardstick for how much darker
    // the controller made it.
    const auto open = renderNote (unmoved, {});
    EXPECT_LT (brightness (dark), 0.5 * brightness (open));

    // A middle position lands on the parameter's step.
    renderNote (h, { cc (20, 64) });
    // 64 / 127 of the range up to 10 is 5.0394, which snaps to 5.04. The tolerance of 0.0001 is
    // tight enough to fail a value left unsnapped.
    h.writeBackKeyswitchChoices();
    EXPECT_NEAR (h.raw ("bridge_tone"), 5.04f, 1.0e-4f);
}

TEST (MidiMap, TheMapIsSavedInTheStateAndKeptByAPresetLoad)
{
    // The processor that saves is destroyed before the other one is made, so the map can reach the
    // second only through these bytes.
    juce::MemoryBlock saved;
    {
        ProcessorHarness h;
        h.processor->midiMap().assign (20, rowOf ("bridge_tone"));
        h.processor->midiMap().assign (2, rowOf ("strum_time"), true);
        h.processor->getStateInformation (saved);
    }

    ProcessorHarness restored;
    restored.processor->setStateInformation (saved.getData(), (int)saved.getSize());
    // A reference to the processor's own map, so the checks further down see what the preset load
    // and the second restore do to it.
    const auto& map = restored.processor->midiMap();
    ASSERT_TRUE (map.mappingOf (20).has_value());
    EXPECT_EQ (map.mappingOf (20)->parameterIndex, rowOf ("bridge_tone"));
    EXPECT_FALSE (map.mappingOf (20)->fine);
    ASSERT_TRUE (map.mappingOf (2).has_value());
    EXPECT_TRUE (map.mappingOf (2)->fine);

    // The map is not a parameter: the parameters' tree holds no trace of it.
    EXPECT_FALSE (restored.processor->parameters.state.getChildWithName (MidiMap::treeType).isValid());

    const auto* jazz = findFactoryPreset ("jazz box");
    ASSERT_NE (jazz, nullptr);
    // A preset carries parameter values only, so loading one must leave both mappings where they
    // are.
    restored.processor->applyPreset (PresetCodec::fromFactory (*jazz).state);
    EXPECT_TRUE (map.mappingOf (20).has_value());
    EXPECT_TRUE (map.mappingOf (2).has_value());

    // A state saved without a map (as every older one) maps nothing.
    juce::MemoryBlock withoutMap;
    // restored still has two mappings at this point, so a state without a map has to clear them
    // and not merely leave the map alone.
    ProcessorHarness().processor->getStateInformation (withoutMap);
    restored.processor->setStateInformation (withoutMap.getData(), (int)withoutMap.getSize());
    EXPECT_TRUE (map.isEmpty());
}

TEST (MidiMap, EntriesThatAreNotALearnableControllerOnAKnownParameterAreDropped)
{
    struct Case
    {
        const char* number;
        const char* parameter;
        bool kept;
    };
    // The number has to be a whole decimal text: "2x" and "1e1" begin with digits but are dropped,
    // not read as 2 or 1. 123 and 6 are well-formed but cannot be learned, and 200 and -1 are out
    // of range. finger_vibrato and expression are accepted as names just as a table row's id is.
    const Case cases[] {
        { "20", "bridge_tone", true }, { "200", "bridge_tone", false }, { "-1", "bridge_tone", false },  { "2x", "bridge_tone", false },
        { "", "bridge_tone", false },  { "123", "bridge_tone", false }, { "6", "bridge_tone", false },   { "21", "no_such_knob", false },
        { "21", "", false },           { "1e1", "bridge_tone", false }, { "1", "finger_vibrato", true }, { "11", "expression", true },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree (MidiMap::treeType);
        juce::ValueTree entry ("Controller");
        entry.setProperty ("number", c.number, nullptr);
        entry.setProperty ("parameter", c.parameter, nullptr);
        tree.appendChild (entry, nullptr);
        MidiMap map;
        // Without this mapping an entry that was dropped could not be told from a restore that did
        // nothing.
        map.assign (30, rowOf ("output"));
        map.restore (tree);
        EXPECT_EQ (!map.isEmpty(), c.kept) << c.number << " " << c.parameter;
        EXPECT_FALSE (map.mappingOf (30).has_value()); // restoring replaces the whole map
    }
}
TEST (MidiMap, TheStandardMapTakesTheModulationWheelExpressionAndTheSustainPedal)
{
    MidiMap map;
    // The standard map is laid over what is there: 11 changes from the neck tone to expression,
    // while 20, which the standard map does not use, keeps its parameter.
    map.assign (20, rowOf ("bridge_tone"));
    map.assign (11, rowOf ("neck_tone"));
    map.useStandardMap();
    EXPECT_EQ (map.mappingOf (1)->parameterIndex, MidiMap::fingerVibrato);
    EXPECT_EQ (map.mappingOf (11)->parameterIndex, MidiMap::expression);
    EXPECT_EQ (map.mappingOf (64)->parameterIndex, rowOf ("auto_sustain"));
    EXPECT_EQ (map.mappingOf (20)->parameterIndex, rowOf ("bridge_tone"));

    juce::MemoryBlock saved;
    // fingerVibrato and expression are constants of MidiMap and not taken from rowOf, so their way
    // through the saved state is checked apart from that of the table's rows.
    ProcessorHarness h;
    h.processor->midiMap().useStandardMap();
    h.processor->getStateInformation (saved);
    ProcessorHarness restored;
    restored.processor->setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_EQ (restored.processor->midiMap().mappingOf (1)->parameterIndex, MidiMap::fingerVibrato);
    EXPECT_EQ (restored.processor->midiMap().mappingOf (11)->parameterIndex, MidiMap::expression);
}

// Expression scales the whole output, after everything else, by its share squared.
TEST (MidiMap, ExpressionIsAVolumeAfterEverything)
{
    // The first has no map and gives the reference. The other two differ from it by the standard
    // map and one expression message sent ahead of the note.
    ProcessorHarness plain, half, none;
    half.processor->midiMap().useStandardMap();
    none.processor->midiMap().useStandardMap();
    const auto reference = renderNote (plain, {});
    const auto halfway = renderNote (half, { cc (11, 64) });
    const auto silent = renderNote (none, { cc (11, 0) });

    // 64 / 127 = 0.5039, squared 0.2540. Comparing sample by sample proves a plain gain at the
    // very end: placed before a stage that is not linear, it would change the waveform as well.
    const auto gain = (64.0f / 127.0f) * (64.0f / 127.0f);
    double largestError = 0.0, peak = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        largestError = std::max (largestError, (double)std::abs (halfway[i] - gain * reference[i]));
        peak = std::max (peak, (double)std::abs (silent[i]));
    }
    EXPECT_LT (largestError, 1.0e-6);
    // Exactly zero and not merely quiet, since a share of 0 squared multiplies the whole output by
    // 0.
    EXPECT_EQ (peak, 0.0);
}

// Held, the pedal lets released keys ring; the modulation wheel sets a
// finger vibrato on the sounding strings.
TEST (MidiMap, ThePedalSustainsAndTheWheelBendsTheStringsInTime)
{
    // Returns the energy left after the key is released. The pedal goes down one sample before the
    // note, which is held for nine blocks, 4608 samples. The block with the release is rendered
    // but not counted, and the next 20 are summed.
    const auto releasedEnergy = [] (bool pedal)
    {
        ProcessorHarness h;
        h.processor->midiMap().useStandardMap();
        juce::MidiBuffer midi;
        if (pedal)
            midi.addEvent (cc (64, 127), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 1);
        h.render (midi, blockSize);
        for (int b = 0; b < 8; ++b)
            h.render (blockSize);
        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::noteOff (1, 52), 0);
        h.render (release, blockSize);
        double energy = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            const auto& buffer = h.render (blockSize);
            for (int i = 0; i < blockSize; ++i)
                energy += (double)buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return energy;
    };
    // A factor of ten is far more than a slightly slower release would give.
    EXPECT_GT (releasedEnergy (true), 10.0 * releasedEnergy (false));

    // The pitch, window by window, from the autocorrelation's peak near the
    // open E's period: the wheel up swings it by tens of cents.
    const auto pitchSwingCents = [] (const std::vector<float>& x)
    {
        // Note 52 sounds at about 164.8 Hz, a period of 268 samples at 44.1 kHz or 291 at 48 kHz.
        // Lags from 200 to 400 hold either one but neither half nor twice of it, so the peak
        // cannot land an octave off.
        constexpr int window = 2048, hop = 512, shortestLag = 200, longestLag = 400;
        double lowest = 1.0e9, highest = 0.0;
        // Skips the first 4096 samples, where the note starts. The bound also covers the extra
        // lag: the furthest index is start + 2047 + 401, which equals start + window + longestLag
        // and so stays below the size.
        for (size_t start = 4096; start + window + longestLag < x.size(); start += hop)
        {
            // Two more than longestLag, because lag 401 is filled too. Lags 199 and 401 are never
            // chosen as the peak and serve only as its neighbours.
            std::vector<double> r (longestLag + 2, 0.0);
            for (int lag = shortestLag - 1; lag <= longestLag + 1; ++lag)
                for (int i = 0; i < window; ++i)
                    r[(size_t)lag] += (double)x[start + (size_t)i] * x[start + (size_t)(i + lag)];
            int best = shortestLag;
            for (int lag = shortestLag; lag <= longestLag; ++lag)
                if (r[(size_t)lag] > r[(size_t)best])
                    best = lag;
            // The top of the parabola through the peak and its two neighbours gives the period
            // between whole samples. With a = 8, b = 10 and c = 9 the offset is 0.5 * -1 / -3 =
            // 0.17, towards the larger neighbour. Whole lags alone would be steps of about 6
            // cents.
            const auto a = r[(size_t)best - 1], b = r[(size_t)best], c = r[(size_t)best + 1];
            const auto period = best + 0.5 * (a - c) / (a - 2.0 * b + c);
            lowest = std::min (lowest, period);
            highest = std::max (highest, period);
        }
        // A ratio of periods is the inverse ratio of frequencies, so longest over shortest gives
        // the full swing in cents from lowest to highest pitch.
        return 1200.0 * std::log2 (highest / lowest);
    };
    ProcessorHarness still, wobbling;
    wobbling.processor->midiMap().useStandardMap();
    const auto plainSwing = pitchSwingCents (renderNote (still, {}));
    const auto vibratoSwing = pitchSwingCents (renderNote (wobbling, { cc (1, 127) }));
    std::printf ("pitch swing: %.1f cents still, %.1f cents with the wheel up\n", plainSwing, vibratoSwing);
    // The deepest finger vibrato swings 0.3 semitones either way: 60 cents from low to high.
    EXPECT_LT (plainSwing, 10.0);
    // Accepts 48 to 72 cents, a range well clear of the 10 allowed for the still note.
    EXPECT_NEAR (vibratoSwing, 60.0, 12.0);
}
} // namespace dunmere
