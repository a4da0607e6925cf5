// The factory presets through the real processor: what they hold, how they
// load, and that each one sounds unlike the presets beside it.
#include "processor/Preset.h"
#include "processor/FactoryPresets.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int strumDownKey = 16; // an ordinary, unreachable note unless strum mode is on

// An E minor chord held for a second, struck by the strum key as well, so the
// phrase sounds with strum mode on or off; then a second of release.
std::vector<float> renderPhrase (ProcessorHarness& h)
{
    const int second = (int)sampleRate;
    // 20 ms after the chord, so the four keys are already down when the strum arrives.
    const int strumAt = 960;
    // Positions count from the start of the phrase; the loop below turns them into positions
    // within a block.
    std::vector<std::pair<juce::MidiMessage, int>> events; // message, sample
    for (const int note : { 52, 55, 59, 64 })
    {
        events.emplace_back (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
        events.emplace_back (juce::MidiMessage::noteOff (1, note), second);
    }
    events.emplace_back (juce::MidiMessage::noteOn (1, strumDownKey, (juce::uint8)100), strumAt);
    events.emplace_back (juce::MidiMessage::noteOff (1, strumDownKey), second);

    std::vector<float> mono;
    // Renders whole blocks only: 96000 samples need 188 blocks, so the result is 96256 samples
    // long.
    for (int start = 0; start < 2 * second; start += blockSize)
    {
        juce::MidiBuffer midi;
        // Gives each event to the one block that contains it. The release at 48000 falls in the
        // block starting at 47616, at position 384.
        for (const auto& [message, at] : events)
            if (at >= start && at < start + blockSize)
                midi.addEvent (message, at - start);

        const auto& out = h.render (midi, blockSize);
        for (int i = 0; i < blockSize; ++i)
            mono.push_back (0.5f * (out.getSample (0, i) + out.getSample (1, i)));
    }
    return mono;
}

// Levels in dB of 50 ms frames at 24 log-spaced frequencies from 80 Hz to
// 10 kHz, each by the Goertzel recurrence over a Hann-windowed frame.
std::vector<std::vector<double>> spectrogramDb (const std::vector<float>& x)
{
    constexpr int frameSamples = 2400;
    constexpr int bands = 24;
    std::vector<std::vector<double>> frames;
    // A last frame that is not full is dropped: a phrase of 96256 samples gives 40 frames and
    // leaves 256 samples unused.
    for (size_t start = 0; start + frameSamples <= x.size(); start += frameSamples)
    {
        std::vector<double> levels;
        for (int b = 0; b < bands; ++b)
        {
            // Runs from 80 Hz at b = 0 to 10 kHz at b = 23, each band about 1.23 times the one
            // before. The 1.0 also makes the division a floating-point one; in integers the
            // exponent would be 0 up to the last band.
            const auto hz = 80.0 * std::pow (10000.0 / 80.0, b / (bands - 1.0));
            const auto coefficient = 2.0 * std::cos (2.0 * M_PI * hz / sampleRate);
            // The recurrence needs its last two values, which start from zero for every band and
            // frame.
            double s1 = 0.0, s2 = 0.0;
            for (int n = 0; n < frameSamples; ++n)
            {
                // The Hann window fades the frame to zero at both ends, which keeps a loud partial
                // from leaking into distant bands.
                const auto window = 0.5 - 0.5 * std::cos (2.0 * M_PI * n / (frameSamples - 1));
                const auto s0 = window * x[start + (size_t)n] + coefficient * s1 - s2;
                // s2 must take the old s1 before s1 is replaced.
                s2 = s1;
                s1 = s0;
            }
            // The squared magnitude at this frequency, taken from the last two values without
            // working out a phase.
            const auto power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
            // The small offset keeps the logarithm finite: a silent frame reads -120 dB.
            levels.push_back (10.0 * std::log10 (power + 1.0e-12));
        }
        frames.push_back (levels);
    }
    return frames;
}

// The mean difference in dB over the cells where either sound is well above
// the floor.
double spectralDistanceDb (const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    constexpr double floorDb = -60.0;
    double sum = 0.0;
    int cells = 0;
    for (size_t f = 0; f < std::min (a.size(), b.size()); ++f)
        for (size_t k = 0; k < a[f].size(); ++k)
            if (std::max (a[f][k], b[f][k]) > floorDb)
            {
                // Both levels are raised to the floor first, so -90 dB against -40 dB counts as 20
                // dB, not 50. Cells where both lie below it are skipped, so that shared silence
                // does not thin out the mean.
                sum += std::abs (std::max (a[f][k], floorDb) - std::max (b[f][k], floorDb));
                ++cells;
            }
    // Two sounds with no cell above the floor count as alike, which also avoids dividing by zero.
    return cells > 0 ? sum / cells : 0.0;
}

// The whole state as text, so that one comparison covers every parameter in it.
juce::String stateText (DunmereAudioProcessor& processor) { return processor.parameters.copyState().toXmlString(); }
} // namespace

TEST (FactoryPresets, AreCompleteNamedSettingsInTheListedCategories)
{
    const std::set<juce::String> categories { "Clean", "Crunch", "Lead", "Rhythm", "Metal", "Slide/Open tunings", "Jazz", "Ambient" };
    const auto& presets = factoryPresets();
    // The later tests select presets by fixed numbers up to 20, so a shorter list should stop
    // here.
    ASSERT_GE (presets.size(), 24u);

    std::set<juce::String> names, categoriesUsed;
    for (const auto& factory : presets)
    {
        SCOPED_TRACE (factory.name);
        const juce::String name (factory.name);
        // Hosts show the names as labels in quoted Turtle strings.
        EXPECT_FALSE (name.isEmpty() || name.containsAnyOf ("\"\\\n"));
        // Names are compared in lower case because presets are also looked up without regard to
        // case.
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << "two presets share a name";
        EXPECT_TRUE (categories.count (factory.category) == 1) << factory.category;
        categoriesUsed.insert (factory.category);
        EXPECT_TRUE (juce::String (factory.description).isNotEmpty() && !juce::String (factory.description).containsChar ('\n'));

        // Read back through the codec, it sets what it names, and nothing preset-agnostic.
        const auto preset = PresetCodec::fromFactory (factory);
        // Equal counts, together with the value checks below, mean that the codec neither drops a
        // setting nor adds one.
        EXPECT_EQ (preset.state.getNumChildren(), (int)factory.settings.size());
        for (const auto& setting : factory.settings)
        {
            const auto* row = findParameterRow (setting.parameterId);
            // Stops the test on a misspelt parameter id, since the row is used right after.
            ASSERT_NE (row, nullptr) << setting.parameterId;
            EXPECT_FALSE (row->presetAgnostic) << setting.parameterId;
            EXPECT_FLOAT_EQ ((float)preset.state.getChildWithProperty ("id", setting.parameterId)["value"], setting.rawValue);
        }
    }
    // Equality works both ways: no preset lies outside the list, and no listed category is empty.
    EXPECT_EQ (categoriesUsed, categories);
}

TEST (FactoryPresets, AreTheProgramsAndTheFirstIsTheDefaultState)
{
    // Never changed, it serves as the reference for the default state.
    const ProcessorHarness fresh;
    ProcessorHarness h;
    ASSERT_EQ (h.processor->getNumPrograms(), (int)factoryPresets().size());
    EXPECT_EQ (h.processor->getProgramName (1), juce::String (factoryPresets()[1].name));
    EXPECT_EQ (h.processor->getProgramName (-1), juce::String());

    // Moves away from program 0 first, so that the return to it has something to reset.
    h.processor->setCurrentProgram (5);
    EXPECT_EQ (h.processor->getCurrentProgram(), 5);
    EXPECT_NE (stateText (*h.processor), stateText (*fresh.processor));

    h.processor->setCurrentProgram (0);
    EXPECT_EQ (h.processor->getCurrentProgram(), 0);
    EXPECT_EQ (stateText (*h.processor), stateText (*fresh.processor));

    h.processor->setCurrentProgram (h.processor->getNumPrograms()); // out of range: nothing happens
    EXPECT_EQ (h.processor->getCurrentProgram(), 0);
}

TEST (FactoryPresets, AProgramChangeSelectsOneOnlyWhenTheOptionIsOn)
{
    const auto programChange = [] (int number) { return midiAt ({ { juce::MidiMessage::programChange (1, number), 10 } }); };
    const ProcessorHarness fresh;
    ProcessorHarness h;

    h.render (programChange (20), blockSize);
    // Carries out a pending request by hand. Loading is kept apart from rendering, so each case
    // renders the message first, then calls this and looks at the program.
    ProcessorTestAccess::loadRequestedProgram (*h.processor);
    EXPECT_EQ (h.processor->getCurrentProgram(), 0) << "program changes are ignored by default";
    EXPECT_EQ (stateText (*h.processor), stateText (*fresh.processor));

    h.setRaw ("program_change", 1.0f);
    h.render (programChange (20), blockSize);
    // Checked between the render and the load: at this point the request may be noted but nothing
    // may have changed.
    EXPECT_EQ (h.processor->getCurrentProgram(), 0) << "the audio thread loads nothing itself";
    ProcessorTestAccess::loadRequestedProgram (*h.processor);
    EXPECT_EQ (h.processor->getCurrentProgram(), 20);
    EXPECT_EQ (h.raw ("pickup"), 2.0f); // Jazz Box
    EXPECT_EQ (h.raw ("program_change"), 1.0f) << "the option is controller set-up";

    h.render (programChange (127), blockSize); // past the last preset
    ProcessorTestAccess::loadRequestedProgram (*h.processor);
    EXPECT_EQ (h.processor->getCurrentProgram(), 20);
}

TEST (FactoryPresets, LoadingKeepsTheControllerSetUpAndResetsWhatThePresetDoesNotName)
{
    ProcessorHarness h;
    // The first two values are controller set-up and must survive the load. The other two belong
    // to the sound but are not named by Jazz Box, so they must return to their defaults, 10 and 0.
    h.setRaw ("midi_mode", 2.0f);
    h.setRaw ("pitch_bend_range", 5.0f);
    h.setRaw ("bridge_tone", 3.0f);
    h.setRaw ("capo", 4.0f);

    const auto* jazz = findFactoryPreset ("jazz box");
    ASSERT_NE (jazz, nullptr);
    h.processor->applyPreset (PresetCodec::fromFactory (*jazz).state);

    EXPECT_EQ (h.raw ("midi_mode"), 2.0f);
    EXPECT_EQ (h.raw ("pitch_bend_range"), 5.0f);
    EXPECT_EQ (h.raw ("bridge_tone"), 10.0f);
    EXPECT_EQ (h.raw ("capo"), 0.0f);
    EXPECT_EQ (h.raw ("pickup"), 2.0f);
    EXPECT_NEAR (h.raw ("neck_tone"), 2.5f, 1.0e-4f);
    // The load must reach the live choice that playing uses, not just the parameter.
    EXPECT_EQ (h.processor->liveParameters().pickup(), 2);
}

TEST (FactoryPresets, EachRendersCleanlyAndSoundsUnlikeItsNeighbours)
{
    // Indexed by preset, then frame, then band.
    std::vector<std::vector<std::vector<double>>> spectra;
    for (int i = 0; i < (int)factoryPresets().size(); ++i)
    {
        SCOPED_TRACE (factoryPresets()[(size_t)i].name);
        // A new processor for each preset, so no ringing string or earlier setting leaks into the
        // next sound.
        ProcessorHarness h (sampleRate, blockSize);
        h.processor->setCurrentProgram (i);
        const auto out = renderPhrase (h);

        float peak = 0.0f;
        double energy = 0.0;
        bool finite = true;
        for (const auto x : out)
        {
            // Tracked separately because a NaN compares false with everything: std::max would keep
            // the old peak and the clipping check would still pass.
            finite = finite && std::isfinite (x);
            peak = std::max (peak, std::abs (x));
            energy += (double)x * x;
        }
        EXPECT_TRUE (finite);
        EXPECT_LT (peak, 1.0f) << "clips";
        // The RMS level over the whole phrase, release included; 1.0e-3 is 60 dB below full scale.
        EXPECT_GT (std::sqrt (energy / (double)out.size()), 1.0e-3) << "nearly silent";
        spectra.push_back (spectrogramDb (out));
    }

    constexpr double audibleDifferenceDb = 1.0;
    for (size_t i = 1; i < spectra.size(); ++i)
    {
        // Compares each preset with the one before it in the list, so adding or moving a preset
        // changes which pairs are checked.
        const auto distance = spectralDistanceDb (spectra[i - 1], spectra[i]);
        EXPECT_GT (distance, audibleDifferenceDb) << factoryPresets()[i - 1].name << " and " << factoryPresets()[i].name << " sound alike";
        std::printf ("%-20s -> %-20s %.1f dB\n", factoryPresets()[i - 1].name, factoryPresets()[i].name, distance);
    }
}

// A click is a jump between neighbouring samples larger than the ringing
// strings make by themselves.
TEST (FactoryPresets, ALoadWhileNotesSoundMakesNoJump)
{
    const auto largestStep = [] (const juce::AudioBuffer<float>& block)
    {
        float largest = 0.0f;
        for (int i = 1; i < block.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (block.getSample (0, i) - block.getSample (0, i - 1)));
        return largest;
    };

    for (const char* next : { "Jazz Box", "Drop D Chug", "Tone Rolled Off", "Glassy Middle", "High Capo Shimmer" })
    {
        SCOPED_TRACE (next);
        ProcessorHarness h (sampleRate, blockSize);
        h.processor->setCurrentProgram (1); // Warm Neck, ringing on
        juce::MidiBuffer chord;
        for (const int note : { 52, 55, 59, 64 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)110), 0);
        // The attack is rendered but not measured. Its steep onset would raise the baseline and
        // hide a click.
        h.render (chord, blockSize);

        // The largest step in 20 blocks, about 213 ms, of plain ringing is the yardstick for the
        // load.
        float before = 0.0f;
        for (int block = 0; block < 20; ++block)
            before = std::max (before, largestStep (h.render (blockSize)));

        // The look-up returns a pointer into the factory list, so subtracting the start of the
        // list gives the program number.
        h.processor->setCurrentProgram ((int)(findFactoryPreset (next) - factoryPresets().data()));
        float after = 0.0f;
        // Only the 1024 samples right after the load count, since that is where a sudden change
        // would show.
        for (int block = 0; block < 2; ++block)
            after = std::max (after, largestStep (h.render (blockSize)));
        // Measured against the strings' own steps rather than a fixed limit, with half as much
        // again for the new sound.
        EXPECT_LT (after, 1.5f * before);
    }
}

TEST (FactoryPresets, ALoadWhileNotesSoundLeavesNoNoteHanging)
{
    // Held strings in one tuning, a preset of another (auto sustain off)
    // loaded under them, then the keys released: everything falls silent.
    ProcessorHarness h (sampleRate, blockSize);
    h.processor->setCurrentProgram (1); // rings on
    juce::MidiBuffer chord;
    for (const int note : { 40, 47, 52, 55 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)110), 0);
    h.render (chord, blockSize);
    h.render (blockSize * 8);

    const auto* drop = findFactoryPreset ("Drop D Chug");
    ASSERT_NE (drop, nullptr);
    h.processor->setCurrentProgram ((int)(drop - factoryPresets().data()));
    // Lets the new tuning settle over 4096 samples while the keys are still down, so that the
    // releases meet strings started under the old one.
    h.render (blockSize * 8);

    juce::MidiBuffer release;
    for (const int note : { 40, 47, 52, 55 })
        release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    h.render (release, blockSize);

    // Starts loud, so the test would fail if the loop never ran.
    float lastPeak = 1.0f;
    // 281 blocks, just under three seconds. Each pass overwrites the value, so the notes may fade
    // at their own pace and only the final block counts.
    for (int block = 0; block < (int)(3.0 * sampleRate) / blockSize; ++block)
        lastPeak = h.render (blockSize).getMagnitude (0, blockSize);
    EXPECT_LT (lastPeak, 1.0e-4f) << "a note still sounds three seconds after its key was released";
}
} // namespace dunmere

namespace dunmere
{
// Undo through the processor's history: a gesture is one step, a preset load
// is one step, and undoing gives back the exact state before.
TEST (UndoHistory, UndoesAGestureAndAPresetLoadAsOneStepEach)
{
    ProcessorHarness h;
    const auto fresh = stateText (*h.processor);
    auto* tone = h.processor->parameters.getParameter ("bridge_tone");

    // The gesture's begin and end mark one step: the three values set between them must not become
    // three.
    tone->beginChangeGesture(); // a knob drag
    // setValueNotifyingHost takes a value from 0 to 1, hence the conversion from the knob's own
    // units.
    for (const float raw : { 9.0f, 7.5f, 6.25f })
        tone->setValueNotifyingHost (tone->convertTo0to1 (raw));
    tone->endChangeGesture();
    const auto dragged = stateText (*h.processor);

    h.processor->setCurrentProgram ((int)(findFactoryPreset ("Open G Slide") - factoryPresets().data()));
    EXPECT_EQ (h.raw ("tuning"), 4.0f);
    // The load resets the dragged tone to 10, so the undo below has to bring back 6.25 as well as
    // the old tuning.
    EXPECT_NEAR (h.raw ("bridge_tone"), 10.0f, 1.0e-4f);

    // Steps come back newest first: the load, then the drag. The redos further down replay them in
    // the order they were made.
    ASSERT_TRUE (h.processor->undoManager.undo());
    EXPECT_EQ (stateText (*h.processor), dragged) << "the whole load is one step";
    ASSERT_TRUE (h.processor->undoManager.undo());
    EXPECT_EQ (stateText (*h.processor), fresh) << "the whole drag is one step";
    EXPECT_EQ (h.raw ("bridge_tone"), 10.0f);

    ASSERT_TRUE (h.processor->undoManager.redo());
    EXPECT_NEAR (h.raw ("bridge_tone"), 6.25f, 1.0e-4f);
    ASSERT_TRUE (h.processor->undoManager.redo());
    EXPECT_EQ (h.raw ("tuning"), 4.0f);
    EXPECT_FALSE (h.processor->undoManager.canRedo());
}
} // namespace dunmere

namespace dunmere
{
// Only the player's edits are steps: host automation, a keyswitch played and
// a restored state leave the history as it was, and taking the one edit back
// leaves what they changed alone.
TEST (UndoHistory, TakesBackTheEditNotAutomationOrWhatWasPlayed)
{
    ProcessorHarness h;
    auto* tone = h.processor->parameters.getParameter ("bridge_tone");
    tone->beginChangeGesture(); // the player's edit
    tone->setValueNotifyingHost (tone->convertTo0to1 (3.0f));
    tone->endChangeGesture();

    auto* neck = h.processor->parameters.getParameter ("neck_volume");
    neck->setValueNotifyingHost (neck->convertTo0to1 (4.0f)); // host automation: no gesture
    juce::MidiBuffer keyswitch;
    keyswitch.addEvent (juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 0); // the neck pickup
    h.render (keyswitch, 64);
    // A played keyswitch changes only the live choice until it is written back. The write is
    // forced here, so that the parameter really has changed before the undo is tried.
    ASSERT_EQ (h.writeBackKeyswitchChoices(), 1);
    ASSERT_FLOAT_EQ (h.raw ("pickup"), 2.0f);

    ASSERT_TRUE (h.processor->undoManager.undo());
    // Only the tone goes back to its default. The automated volume and the played pickup were set
    // after the edit, so restoring a full snapshot from before it would have lost them.
    EXPECT_FLOAT_EQ (h.raw ("bridge_tone"), 10.0f);
    EXPECT_NEAR (h.raw ("neck_volume"), 4.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (h.raw ("pickup"), 2.0f);
    EXPECT_FALSE (h.processor->undoManager.canUndo()) << "the edit was the only step";

    // The redo also leaves a step that could be undone, so the final check proves that restoring
    // the state cleared the history.
    ASSERT_TRUE (h.processor->undoManager.redo());
    EXPECT_FLOAT_EQ (h.raw ("bridge_tone"), 3.0f);
    juce::MemoryBlock state;
    h.processor->getStateInformation (state);
    h.processor->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_FALSE (h.processor->undoManager.canUndo()) << "a restored state starts its own history";
}
} // namespace dunmere
