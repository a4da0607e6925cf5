// Runs the processor's block callback under allocation and lock counting, over
// everything a performance can send it.
#include "samples/WavFixtures.h"
#include "support/AudioThreadGuard.h"
#include "support/EchoStage.h"
#include "support/ProcessorHarness.h"

#include "Workloads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace dunmere
{
namespace
{
constexpr int blockSize = 256;
// Room for the largest script: the 2001 events of the note flood take 9 bytes each in a JUCE MIDI
// buffer, about 18 kB. What is left over lets events join the buffer inside the callback without
// making it grow.
constexpr int midiCapacityBytes = 1 << 16;

using Event = std::pair<juce::MidiMessage, int>;
using BlockScript = std::vector<std::vector<Event>>; // events of each block, positions within the block

// Plays the script and returns what the audio thread did beyond the one lock
// per block that the shared keyboard state takes for itself.
AudioThreadCounts playScript (ProcessorHarness& h, const BlockScript& script, const std::function<void (int)>& betweenBlocks = {})
{
    // Storage is set up once, before any guard exists, so the test's own allocations stay out of
    // the totals. The script and the harness are only borrowed, and a harness may be played
    // several times in a row with its state carried on.
    AudioThreadCounts total;
    juce::AudioBuffer<float> buffer (h.buffer.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (midiCapacityBytes);

    for (size_t b = 0; b < script.size(); ++b)
    {
        // Runs before block b, block 0 included, and outside the guard, so parameter changes and
        // other message-thread work in the callback may allocate and lock freely.
        if (betweenBlocks)
            betweenBlocks ((int)b);

        // Clearing a JUCE MIDI buffer keeps its storage, so the capacity reserved above lasts for
        // the whole script.
        midi.clear();
        for (const auto& [message, position] : script[b])
            midi.addEvent (message, position);

        // The guard starts only after the events have been added and lives until the end of this
        // iteration, so the counts read below belong to a single processBlock call.
        ScopedAudioThreadGuard guard;
        h.processor->processBlock (buffer, midi);
        const auto counts = guard.counts();
        total.allocations += counts.allocations;
        // One lock is the expected cost of a block, so a block that takes three adds 2 and a block
        // that takes one adds nothing. The file-system and allocation counts have no such
        // allowance.
        total.locks += counts.locks - 1;
        total.fileSystemCalls += counts.fileSystemCalls;
    }
    return total;
}

juce::MidiMessage on (int note, int velocity = 100, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity); }
// The second argument here is the channel, while in the helper above it is the velocity and the
// channel comes third.
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

// Plays a six-note chord every 90 blocks with its notes 7 samples apart, at 0 to 35, and
// velocities alternating between 90 and 110. Each chord is released 80 blocks after it starts,
// which leaves ten blocks before the next one.
BlockScript strumScript (int blocks)
{
    BlockScript script ((size_t)blocks);
    const int chord[] { 40, 47, 52, 56, 59, 64 };
    for (int b = 0; b < blocks; b += 90)
    {
        for (int i = 0; i < 6; ++i)
            script[(size_t)b].push_back ({ on (chord[i], b % 180 == 0 ? 90 : 110), i * 7 });
        // A release that would fall past the end is left out, so the last chord may still be held
        // when the script stops. With 400 blocks the chord at 360 would be released at 440, and so
        // it rings on.
        if (b + 80 < blocks)
            for (int note : chord)
                script[(size_t)b + 80].push_back ({ off (note), 3 });
    }
    return script;
}

// Every articulation keyswitch followed by a short phrase, pick scrapes,
// pitch-wheel sweeps, pickup keyswitches, slide-offs, panic controllers and
// messages that play no part. (System exclusive is left out: the framework's
// keyboard state copies every incoming message, and copying one that long
// allocates.)
BlockScript performanceScript()
{
    BlockScript script;
    // Appends an empty block and returns a reference to it. The next call may move the vector's
    // storage, so a reference must be finished with before another block is added.
    auto block = [&script]() -> std::vector<Event>& { return script.emplace_back(); };

    for (int articulationKey = 24; articulationKey <= 32; ++articulationKey)
    {
        // The keyswitch has a block to itself, so it is in force before the phrase begins. The
        // phrase's first note rises with the key, from 45 for key 24 to 53 for key 32.
        block().push_back ({ on (articulationKey), 0 });
        auto& phrase = block();
        phrase.push_back ({ on (45 + articulationKey - 24), 10 });
        phrase.push_back ({ on (57), 128 });
        for (int i = 0; i < 12; ++i)
            block();
        block().push_back ({ on (62), 5 }); // overlapping: legato glides here
        // One wheel message per block, rising from 0 to 11 * 1365 = 15015 while its position moves
        // from 0 to 220. The wheel is not centred afterwards, so the next articulation starts with
        // it bent.
        for (int i = 0; i < 12; ++i)
            block().push_back ({ juce::MidiMessage::pitchWheel (1, (i * 1365) % 16384), i * 20 });
        block().push_back ({ off (45 + articulationKey - 24), 0 });
        // Key 30 lies in the keyswitch range looped over, and it arrives here while 57 and 62 are
        // still down. The next round opens with its own key.
        block().push_back ({ on (30, 120), 64 });
        block().push_back ({ off (57), 1 });
        block().push_back ({ off (62), 2 });
    }

    for (int pickupKey : { 12, 13, 14 })
    {
        auto& b = block();
        // Events at one position keep the order in which they were added, so the pickup key comes
        // before the note it applies to.
        b.push_back ({ on (pickupKey), 0 });
        b.push_back ({ on (50), 0 });
        b.push_back ({ on (18), 100 });
        b.push_back ({ on (19), 101 });
        // Keys 18 and 19 stay down over these empty blocks, so whatever they started is also
        // measured while no event arrives.
        for (int i = 0; i < 8; ++i)
            block();
        block().push_back ({ off (18), 0 });
        block().push_back ({ off (19), 0 });
    }

    auto& misc = block();
    misc.push_back ({ juce::MidiMessage::controllerEvent (1, 64, 127), 4 });
    misc.push_back ({ juce::MidiMessage::controllerEvent (1, 1, 90), 5 });
    misc.push_back ({ juce::MidiMessage::programChange (1, 4), 6 });
    misc.push_back ({ juce::MidiMessage::channelPressureChange (1, 40), 7 });
    misc.push_back ({ juce::MidiMessage::aftertouchChange (1, 50, 40), 8 });
    misc.push_back ({ on (15), 9 });
    // Eleven notes from 33 to 83 at one sample, more than a guitar has strings, with velocities
    // from 34 to 84.
    for (int n = 33; n <= 86; n += 5)
        misc.push_back ({ on (n, 1 + n), 10 });
    // Controller 120 is All Sound Off and 123, sent further down, is All Notes Off. They come on
    // channels 5 and 16, while the notes just before this one were played on channel 1.
    block().push_back ({ juce::MidiMessage::controllerEvent (5, 120, 0), 0 });
    for (int n = 33; n <= 86; n += 7)
        block().push_back ({ on (n, 127, 16), 0 });
    block().push_back ({ juce::MidiMessage::controllerEvent (16, 123, 0), 200 });
    // Empty blocks at the end put what follows the last panic message under the counts too.
    for (int i = 0; i < 20; ++i)
        block();
    return script;
}

// A guitar controller and an MPE controller at work: bend-range and zone
// messages, notes on the strings' own channels and on member channels, each
// with its bends and pressure, and the keyboard channels beside them.
BlockScript expressionScript()
{
    BlockScript script;
    auto block = [&script]() -> std::vector<Event>& { return script.emplace_back(); };
    auto cc = [] (int channel, int number, int value) { return juce::MidiMessage::controllerEvent (channel, number, value); };

    for (int round = 0; round < 2; ++round)
    {
        auto& setup = block();
        for (int channel : { 1, 2, 3, 6 })
        {
            // Controllers 101 and 100 at zero select the pitch-bend range, then 6 sets semitones
            // and 38 cents, so channel 3 gets 15 semitones and 50 cents. The selection has to come
            // before the data, and the shared sample position keeps that order.
            setup.push_back ({ cc (channel, 101, 0), channel });
            setup.push_back ({ cc (channel, 100, 0), channel });
            setup.push_back ({ cc (channel, 6, 12 + channel), channel });
            setup.push_back ({ cc (channel, 38, 50), channel });
        }
        // Registered parameter 6 on channel 1 is the MPE configuration message, whose data value
        // is the number of member channels: 7 in the first round and 8 in the second, so the zone
        // changes size between rounds. Position 40 places it after the bend ranges.
        setup.push_back ({ cc (1, 101, 0), 40 });
        setup.push_back ({ cc (1, 100, 6), 40 });
        setup.push_back ({ cc (1, 6, 7 + round), 40 });

        auto& chord = block();
        const int notes[] { 64, 59, 55, 50, 45, 40 };
        for (int channel = 1; channel <= 8; ++channel)
        {
            // The bend goes one sample ahead of its channel's note, so the note starts already
            // bent. The values cycle through 4096, 8192, 12288 and 0, where 8192 is the centre.
            chord.push_back ({ juce::MidiMessage::pitchWheel (channel, 4096 * (channel % 4)), channel * 3 });
            // Channels 7 and 8 wrap round to the first two notes. Channel 6 is raised by 30, from
            // 40 to 70, far above the open low string.
            chord.push_back ({ on (notes[(channel - 1) % 6] + 2 * round + (channel == 6 ? 30 : 0), 100, channel), channel * 3 + 1 });
        }
        for (int i = 0; i < 16; ++i)
        {
            auto& b = block();
            for (int channel = 1; channel <= 8; ++channel)
            {
                // The modulo makes the wheel jump as well as glide: channel 8 in the last of these
                // blocks has 14955 + 1688 = 16643, which wraps to 259. The latest position is 158,
                // still inside the block.
                b.push_back ({ juce::MidiMessage::pitchWheel (channel, (i * 997 + channel * 211) % 16384), i * 10 + channel });
                b.push_back ({ juce::MidiMessage::channelPressureChange (channel, (i * 13 + channel) % 128), i * 10 + channel });
            }
        }
        block().push_back ({ on (32, 100, 2), 0 }); // Legato Slide on a string's channel
        block().push_back ({ on (66, 90, 2), 0 });
        block().push_back ({ on (30, 120, 5), 0 });
        auto& release = block();
        // Repeats the note formula of the chord above, and the two must stay in step, or the
        // note-offs would miss their notes and leave them held.
        for (int channel = 1; channel <= 8; ++channel)
            release.push_back ({ off (notes[(channel - 1) % 6] + 2 * round + (channel == 6 ? 30 : 0), channel), channel });
        release.push_back ({ off (66, 2), 50 });
        // Sends the lowest articulation key, so the second round does not begin on the choice made
        // by keys 32 and 30 above.
        block().push_back ({ on (24), 0 });
        for (int i = 0; i < 6; ++i)
            block();
    }
    return script;
}
} // namespace

TEST (AudioThreadGuard, SeesAllocationsAndLocksMadeThroughJuce)
{
    juce::CriticalSection section;
    // The zero counts expected in the other tests mean something only if the guard really sees
    // such calls, which is what this test shows. The critical section is made before the guard, so
    // its creation is not counted.
    ScopedAudioThreadGuard guard;
    juce::MemoryBlock block (100);
    juce::Array<int> array;
    array.add (1);
    {
        const juce::ScopedLock lock (section);
    }
    // A lower bound, since the memory block and the array each allocate once at least and may do
    // more inside JUCE.
    EXPECT_GE (guard.counts().allocations, 2);
    EXPECT_EQ (guard.counts().locks, 1);

    // Taking the difference leaves out file-system calls counted earlier. Looking up the temporary
    // folder may add some of its own, hence a lower bound again.
    const auto before = guard.counts().fileSystemCalls;
    const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    temporary.exists();
    // On Linux this path is the running program itself, so there is a readable file to open and
    // map.
    juce::MemoryMappedFile mapping (juce::File ("/proc/self/exe"), juce::MemoryMappedFile::readOnly);
    EXPECT_GE (guard.counts().fileSystemCalls - before, 3) << "a stat, an open and a mapping";
}

namespace
{
// The benchmark's performances, cut into blocks.
BlockScript scriptOf (const Workload& workload, double seconds)
{
    // The length is cut down to whole blocks: 12 seconds at 48000 Hz make 2250 blocks, and at
    // 96000 Hz 4500.
    BlockScript script ((size_t)(seconds * workload.sampleRate) / blockSize);
    for (const auto& event : workload.events)
    {
        // Quotient and remainder place the event: sample 1000 falls in block 3 at position 232.
        // Events at or past the end of the script are dropped.
        const auto block = (size_t)(event.sample / blockSize);
        if (block < script.size())
            script[block].push_back ({ event.message, (int)(event.sample % blockSize) });
    }
    return script;
}
} // namespace

TEST (AudioThread, TheBenchmarkWorkloadsAllocateAndLockNothing)
{
    const Workload workloads[] {
        strumWorkload ("strum", 48000.0), leadWorkload (48000.0), strumWorkload ("hires", 96000.0), chordWorkload (48000.0), scrapeWorkload (48000.0)
    };
    for (const auto& workload : workloads)
    {
        // The harness must run at the workload's own rate, because the event positions were
        // counted in samples of that rate.
        ProcessorHarness h (workload.sampleRate, blockSize);
        if (workload.strumMode)
        {
            h.setRaw ("strum", 1.0f);
            h.setRaw ("voicing", 1.0f);
        }
        const auto counts = playScript (h, scriptOf (workload, 12.0));
        EXPECT_EQ (counts.allocations, 0) << workload.name;
        EXPECT_EQ (counts.locks, 0) << workload.name;
    }
}

// A flood at one sample position: far more events than any chord, with a
// keyswitch at the group's end that the notes before it must already follow,
// in both playing modes.
TEST (AudioThread, TwoThousandNoteOnsAtOneSamplePositionAllocateNothing)
{
    BlockScript script (8);
    // Each of the 40 pitches from 40 to 79 is struck 50 times. Velocities run from 1 to 127 and
    // leave out 0, since a note-on with velocity 0 means a note-off.
    for (int i = 0; i < 2000; ++i)
        script[0].push_back ({ on (40 + i % 40, 1 + i % 127), 17 });
    // Added last, and at an equal position a later event stays behind the earlier ones, so the
    // keyswitch follows all 2000 notes.
    script[0].push_back ({ on (26), 17 });
    for (int note = 40; note < 80; ++note)
        script[4].push_back ({ off (note), 0 });

    for (const auto strum : { 0.0f, 1.0f })
    {
        ProcessorHarness h (48000.0, blockSize);
        h.setRaw ("strum", strum);
        const auto counts = playScript (h, script);
        EXPECT_EQ (counts.allocations, 0) << "strum " << strum;
        EXPECT_EQ (counts.locks, 0) << "strum " << strum;
    }
}

TEST (AudioThread, GuitaristPlacementOfChordsAndMelodiesAllocatesAndLocksNothing)
{
    for (const auto& workload : { chordWorkload (48000.0), leadWorkload (48000.0) })
    {
        ProcessorHarness h (workload.sampleRate, blockSize);
        h.setRaw ("placement", 1.0f);
        h.setRaw ("bridge_tone", 9.99f);
        const auto counts = playScript (h, scriptOf (workload, 12.0));
        EXPECT_EQ (counts.allocations, 0) << workload.name;
        EXPECT_EQ (counts.locks, 0) << workload.name;
    }
    // The two workloads above are musical phrases; this run adds keyswitches, wheel sweeps and
    // panic messages under the same placement setting.
    ProcessorHarness h (44100.0, blockSize);
    h.setRaw ("placement", 1.0f);
    h.setRaw ("bridge_tone", 9.99f);
    const auto counts = playScript (h, performanceScript());
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

TEST (AudioThread, EveryArticulationKeyswitchAndControllerAllocatesAndLocksNothing)
{
    for (bool autoSustain : { false, true })
        for (int channels : { 1, 2 })
            for (bool programChangeSelectsPreset : { false, true }) // the script's program change asks for a preset
            {
                ProcessorHarness h (44100.0, blockSize, channels);
                h.setRaw ("auto_sustain", autoSustain ? 1.0f : 0.0f);
                h.setRaw ("bridge_tone", 9.99f); // keeps the recorded-sample path out: it may allocate when a note starts
                h.setRaw ("program_change", programChangeSelectsPreset ? 1.0f : 0.0f);
                const auto counts = playScript (h, performanceScript());
                EXPECT_EQ (counts.allocations, 0) << autoSustain << channels << programChangeSelectsPreset;
                EXPECT_EQ (counts.locks, 0) << autoSustain << channels << programChangeSelectsPreset;
            }
}

// Mapped 7-bit and 14-bit controllers moving their parameters while notes
// sound, learning one on the way, with the message thread writing the moved
// parameters back between blocks.
TEST (AudioThread, LearnedControllersAllocateAndLockNothing)
{
    ProcessorHarness h (44100.0, blockSize, 2);
    h.setRaw ("bridge_tone", 9.99f); // keeps the recorded-sample path out: it may allocate when a note starts
    const auto& table = parameterTable();
    // The row index is the distance from the start of the table, so the search must return a
    // pointer into that same table.
    const auto rowOf = [&table] (const char* id) { return (int)(findParameterRow (id) - table.data()); };
    auto& map = h.processor->midiMap();
    map.assign (20, rowOf ("neck_tone"));
    // The last argument makes this a 14-bit mapping: controller 7 carries the high seven bits and
    // 39, which is 7 + 32, the low ones. In block 10 they send 10 and 90, which combine to 10 *
    // 128 + 90 = 1370.
    map.assign (7, rowOf ("strum_time"), true);
    map.assign (64, rowOf ("auto_sustain"));

    BlockScript script (64);
    for (int b = 0; b < 64; ++b)
    {
        auto& events = script[(size_t)b];
        // A note starts every 16 blocks and is released 12 blocks later, so controllers move both
        // under held notes and after their release.
        if (b % 16 == 0)
            events.push_back ({ on (52 + b / 16), 0 });
        if (b % 16 == 12)
            events.push_back ({ off (52 + b / 16), 0 });
        events.push_back ({ juce::MidiMessage::controllerEvent (1, 20, (b * 5) % 128), 10 });
        events.push_back ({ juce::MidiMessage::controllerEvent (1, 7, b), 20 });
        events.push_back ({ juce::MidiMessage::controllerEvent (1, 39, (b * 9) % 128), 21 });
        events.push_back ({ juce::MidiMessage::controllerEvent (1, 64, b % 8 < 4 ? 127 : 0), 30 });
        // Controllers 21 and 53 have no mapping and are 32 apart like a 14-bit pair, so the path
        // for controllers that move nothing is measured as well.
        events.push_back ({ juce::MidiMessage::controllerEvent (1, 21, b), 40 });
        events.push_back ({ juce::MidiMessage::controllerEvent (1, 53, b), 41 });
    }
    const auto counts = playScript (h,
                                    script,
                                    [&] (int b)
                                    {
                                        // Asked for just before block 32, where controller 20 at
                                        // sample 10 is the first to arrive. It is therefore the
                                        // one learned, and its earlier mapping to neck_tone gives
                                        // way to output.
                                        if (b == 32)
                                            map.learn (rowOf ("output"));
                                        h.processor->writeBackKeyswitchChoices();
                                    });
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.fileSystemCalls, 0);
    ASSERT_TRUE (map.mappingOf (20).has_value()); // the first controller moved after asking learns
    EXPECT_EQ (map.mappingOf (20)->parameterIndex, rowOf ("output"));
}

TEST (AudioThread, ParameterChangesBetweenBlocksAndOnScreenKeysAllocateNothingInTheBlock)
{
    ProcessorHarness h (48000.0, blockSize);
    const char* knobs[] { "bridge_volume", "bridge_tone", "neck_volume", "neck_tone" };
    const auto counts = playScript (h,
                                    strumScript (400),
                                    [&] (int block)
                                    {
                                        // Four knobs and eleven values have no common factor, so
                                        // every knob meets each value from 0 to 10 once in 44
                                        // blocks.
                                        h.setRaw (knobs[block % 4], (float)(block % 11));
                                        h.setRaw ("pickup", (float)(block % 3));
                                        h.setRaw ("output", (float)(block % 30) - 24.0f);
                                        h.setRaw ("pitch_bend_range", (float)(block % 7));
                                        h.setRaw ("auto_sustain", (float)((block / 50) % 2));
                                        // On-screen keys go down and come up ten blocks apart. The
                                        // presses are made outside the guard, but merging them
                                        // into the MIDI happens in the guarded block that follows.
                                        if (block % 20 == 0)
                                            h.processor->keyboardState.noteOn (1, 60 + block % 12, 0.7f);
                                        if (block % 20 == 10)
                                            h.processor->keyboardState.allNotesOff (1);
                                    });
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

namespace
{
// Chords held and changed, every strum key, strokes that outlast their
// block, chords and strokes at one sample, keyswitches and panics between.
BlockScript strumModeScript()
{
    BlockScript script;
    auto block = [&script]() -> std::vector<Event>& { return script.emplace_back(); };
    // Shapes of different difficulty: plain triads, a six-note chord, a close cluster of four
    // notes and a single note.
    const std::vector<std::vector<int>> chords { { 48, 52, 55 }, { 43, 47, 50, 55, 59, 67 }, { 45, 48, 52 }, { 40, 44, 47, 50 }, { 52, 53, 55, 57 }, { 60 } };
    const int strumKeys[] { 16, 17, 21, 23, 16, 17, 15 };

    for (size_t c = 0; c < chords.size(); ++c)
    {
        auto& held = block();
        for (auto note : chords[c])
            held.push_back ({ on (note, 90), 7 });
        // Added after the chord's notes at the same sample, so the chord is already held when the
        // stroke arrives.
        held.push_back ({ on (strumKeys[c % 7], 30 + (int)c * 15), 7 }); // with the chord at one sample
        for (int k = 0; k < 7; ++k)
        {
            // The strokes move from sample 250 back to 70 while their velocity grows from 20 to
            // 110. The first leaves six samples of its block, so a stroke of any length runs into
            // the empty block that follows.
            block().push_back ({ on (strumKeys[k], 20 + k * 15), 250 - k * 30 });
            block();
        }
        block().push_back ({ on (25 + (int)c % 3), 0 }); // an articulation for the next strokes
        auto& released = block();
        for (auto note : chords[c])
            released.push_back ({ off (note), 3 });
        released.push_back ({ on (16, 127), 100 }); // the latched chord
        block().push_back ({ juce::MidiMessage::pitchWheel (1, 3000 + (int)c * 2000), 17 });
    }
    block().push_back ({ on (16), 10 });
    block().push_back ({ juce::MidiMessage::controllerEvent (1, 123, 0), 40 });
    for (int i = 0; i < 10; ++i)
        block();
    return script;
}
} // namespace

TEST (AudioThread, StrumModeAllocatesAndLocksNothing)
{
    for (float voicing : { 0.0f, 1.0f })
        for (float strumTime : { 5.0f, 80.0f })
        {
            ProcessorHarness h (48000.0, blockSize);
            h.setRaw ("strum", 1.0f);
            h.setRaw ("voicing", voicing);
            h.setRaw ("strum_time", strumTime);
            const auto counts = playScript (h, strumModeScript());
            EXPECT_EQ (counts.allocations, 0) << voicing << " " << strumTime;
            EXPECT_EQ (counts.locks, 0) << voicing << " " << strumTime;
        }

    // Switching strum mode on and off between blocks, with keys still down.
    ProcessorHarness h (48000.0, blockSize);
    // Strum mode flips every 5 blocks while each chord's section lasts 18, so the flips land at
    // different points of the section: on held chords, during strokes and after releases.
    const auto counts = playScript (h, strumModeScript(), [&] (int block) { h.setRaw ("strum", (float)((block / 5) % 2)); });
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

namespace
{
// A transport that runs, jumps back like a loop and stops now and then.
struct LoopingPlayHead : juce::AudioPlayHead
{
    // Called from within the block callback, so it must not allocate either. The answer is a plain
    // value built from the three fields, which the test sets between blocks.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (playing);
        position.setBpm (bpm);
        position.setPpqPosition (quarterNotes);
        return position;
    }

    bool playing = true;
    double bpm = 132.0;
    double quarterNotes = 0.0;
};
} // namespace

TEST (AudioThread, StrumPatternsAllocateAndLockNothing)
{
    for (int pattern : { 1, 5, 8, 12, 14 })
    {
        ProcessorHarness h (48000.0, blockSize);
        LoopingPlayHead head;
        h.processor->setPlayHead (&head);
        h.setRaw ("strum", 1.0f);
        h.setRaw ("voicing", 1.0f);
        h.setRaw ("strum_pattern", (float)pattern);
        h.setRaw ("strum_swing", 62.0f);
        const auto counts = playScript (h,
                                        strumModeScript(),
                                        [&] (int block)
                                        {
                                            // A block lasts 256 * 132 / (60 * 48000), about 0.0117
                                            // quarter notes. Blocks 39, 79 and 119 jump back to 0
                                            // instead of advancing.
                                            head.quarterNotes = block % 40 == 39 ? 0.0 : head.quarterNotes + blockSize * head.bpm / (60.0 * 48000.0);
                                            // The transport is stopped during blocks 60 to 89 and
                                            // runs during the others of this 120-block script.
                                            head.playing = (block / 30) % 3 != 2;
                                            h.setRaw ("strum_pattern_speed", (float)((block / 25) % 3));
                                            h.setRaw ("strum_chord_change", (float)((block / 35) % 2));
                                        });
        // The play head was declared after the harness and so is destroyed first. It has to be
        // detached before that, or the processor would keep a dangling pointer.
        h.processor->setPlayHead (nullptr);
        EXPECT_EQ (counts.allocations, 0) << pattern;
        EXPECT_EQ (counts.locks, 0) << pattern;
    }
}

TEST (AudioThread, RatesAndBlockSizesChangedBetweenRunsAllocateNothing)
{
    ProcessorHarness h (48000.0, blockSize);
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        // Released and prepared outside the guard, where allocating is allowed. The chord struck
        // at block 180 of each run is still down at its end, so each later release meets strings
        // that may be sounding.
        h.processor->releaseResources();
        h.processor->prepareToPlay (rate, blockSize);
        const auto counts = playScript (h, strumScript (200));
        EXPECT_EQ (counts.allocations, 0) << rate;
        EXPECT_EQ (counts.locks, 0) << rate;
    }
}

// The runs after the last note, kept going by a stage still ringing, are as
// clean as the rest.
TEST (AudioThread, AStageRingingAfterTheLastNoteAllocatesAndLocksNothing)
{
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h (48000.0, blockSize, channels);
        ProcessorTestAccess::chain (*h.processor).add<EchoStage> (0.5);
        // The harness had prepared the processor before the stage existed, so it is prepared again
        // to include the stage.
        h.processor->prepareToPlay (48000.0, blockSize);
        auto script = performanceScript();
        // The 400 added blocks are empty and last about 2.1 seconds at 48000 Hz.
        script.resize (script.size() + 400);
        const auto counts = playScript (h, script);
        EXPECT_EQ (counts.allocations, 0) << channels;
        EXPECT_EQ (counts.locks, 0) << channels;
        EXPECT_EQ (counts.fileSystemCalls, 0) << channels;
    }
}

// The amp rig with every stage on, its settings turned and its cabinet
// swapped between blocks (on the message thread, as the editor does), and
// its tail after the last note.
TEST (AudioThread, TheRigWithEveryStageOnAndCabinetSwapsAllocatesLocksAndTouchesNoFile)
{
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h (48000.0, blockSize, channels);
        for (const char* id : { "rig", "drive_on", "amp_bright", "delay_on", "reverb_on" })
            h.setRaw (id, 1.0f);
        h.processor->followRigChoices();
        auto script = performanceScript();
        script.resize (script.size() + 400);
        const auto counts = playScript (h,
                                        script,
                                        [&] (int block)
                                        {
                                            // Comes round at blocks 40, 137, 234 and so on with
                                            // cabinets 0, 1, 2, 3, 4 and then 0 again. The 743
                                            // blocks of the script hold eight swaps, so every
                                            // cabinet is used.
                                            if (block % 97 == 40)
                                            {
                                                h.setRaw ("cab", (float)((block / 97) % 5));
                                                h.processor->followRigChoices();
                                            }
                                            if (block % 97 == 60 || block % 97 == 80)
                                                h.setRaw ("rig", block % 97 == 60 ? 0.0f : 1.0f); // off and on again while it sounds: crossfades
                                            h.setRaw ("amp_voicing", (float)((block / 50) % 3));
                                            h.setRaw ("amp_gain", (float)(block % 11));
                                            h.setRaw ("delay_sync", (float)((block / 120) % 2));
                                            h.setRaw ("delay_time", 50.0f + (float)(block % 9) * 40.0f);
                                            std::this_thread::sleep_for (std::chrono::microseconds (100)); // lets new cabinets be built
                                        });
        EXPECT_EQ (counts.allocations, 0) << channels;
        EXPECT_EQ (counts.locks, 0) << channels;
        EXPECT_EQ (counts.fileSystemCalls, 0) << channels;
    }
}

TEST (AudioThread, InputModesTuningsAndCapoAllocateAndLockNothing)
{
    ProcessorHarness h (48000.0, blockSize);
    h.setRaw ("bridge_tone", 9.99f); // keeps the recorded-sample path out: it may allocate when a note starts
    const auto script = expressionScript();
    for (int mode = 0; mode < 3; ++mode)
    {
        const auto counts = playScript (h,
                                        script,
                                        [&] (int block)
                                        {
                                            // The mode is set once per run on a harness shared by
                                            // all three runs, so each change of mode meets the
                                            // state that the previous run left behind.
                                            if (block == 0)
                                                h.setRaw ("midi_mode", (float)mode);
                                            // Both settings move while the chords are held. Over
                                            // the 58 blocks of the script the tuning passes
                                            // through all seven choices and the capo climbs from 0
                                            // to 5.
                                            h.setRaw ("tuning", (float)((block / 7 + mode) % 7));
                                            h.setRaw ("capo", (float)((block / 11) % 13));
                                        });
        EXPECT_EQ (counts.allocations, 0) << mode;
        EXPECT_EQ (counts.locks, 0) << mode;
    }
}

namespace
{
// A library of short recordings for every note the scripts play, in three
// articulations; the nearest-match search serves every velocity and round
// robin from the two recorded per note.
class RecordedLibrary
{
public:
    // Writes 3 prefixes * 69 notes * 2 layers = 414 files before any processor looks for them.
    // Every frame holds the same non-zero value, since the tests need recordings that start and
    // not ones that sound like a guitar.
    RecordedLibrary()
    {
        const std::vector<std::int32_t> frames ((size_t)recordingFrames, 2000000);
        for (const auto* prefix : { "sustain", "palm_mute", "vibrato" })
            for (int note = 28; note <= 96; ++note)
                for (int layer : { 0, 3 })
                    wavfixtures::writeFile (folder.getChildFile (sampleFileName (prefix, note, layer, 0)), wavfixtures::mono24 (frames));
    }

    juce::File executableFolder() const { return temporary.child ("bin"); }

private:
    static constexpr int recordingFrames = 11025; // a quarter of a second
    // Has to be declared before folder, whose initialiser calls it; members are initialised in the
    // order of their declaration.
    wavfixtures::TemporaryFolder temporary;
    juce::File folder = temporary.child ("bin/SampleLibrary");
};
} // namespace

// The reference setting opens the sample gate: notes start recordings from a
// real library, and the block callback still allocates, locks and touches the
// file system not at all.
TEST (AudioThread, NotesFromTheSampleLibraryAllocateLockAndTouchNoFile)
{
    RecordedLibrary library;
    for (int channels : { 1, 2 })
    {
        ProcessorHarness h (44100.0, blockSize, channels);
        h.processor->setSampleLibrarySearchFolder (library.executableFolder());
        h.setRaw ("auto_sustain", 1.0f);

        int blocksWithRecordings = 0;
        // Runs before a block and so sees the voices that the previous block left in the slots.
        // The break counts a block once, however many recordings are sounding.
        const auto countRecordings = [&] (int)
        {
            for (int slot = 0; slot < SampleVoiceBank::slotCount; ++slot)
                if (h.processor->sampleVoices().voiceInSlot (slot) != nullptr)
                {
                    ++blocksWithRecordings;
                    break;
                }
        };

        for (const auto& script : { strumScript (400), performanceScript() })
        {
            const auto counts = playScript (h, script, countRecordings);
            EXPECT_EQ (counts.allocations, 0) << channels;
            EXPECT_EQ (counts.locks, 0) << channels;
            EXPECT_EQ (counts.fileSystemCalls, 0) << channels;
        }
        // Guards against an empty success: zero allocations would prove nothing if no recording
        // had started. The total covers both scripts, 743 blocks in all.
        EXPECT_GT (blocksWithRecordings, 100) << "the notes came from the library";
    }
}
} // namespace dunmere
