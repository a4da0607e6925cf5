// Writes the seed corpora of the fuzz targets into the folder given as the
// only argument (tests/fuzz/corpus): a few small, valid or nearly valid
// inputs per target, each showing one shape the fuzzer should start from.
#include "ProcessBlockScript.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "samples/WavFixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>

namespace dunmere
{
using namespace wavfixtures;

namespace
{
// Set once in runCommandLine before the write functions run. writeSeed resolves its paths against
// it, so nothing may write a seed earlier.
juce::File corpusRoot;

// The target becomes a folder under corpusRoot and the name a file in it. Missing folders are
// created first, and an existing seed of the same name is replaced, so the tool can be run again
// over an old corpus. A failed write is reported on stderr and the remaining seeds are still
// written.
void writeSeed (const char* target, const char* name, const void* data, size_t size)
{
    const auto file = corpusRoot.getChildFile (target).getChildFile (name);
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithData (data, size))
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
}

void writeSeed (const char* target, const char* name, const Bytes& bytes) { writeSeed (target, name, bytes.data(), bytes.size()); }

void writeSeed (const char* target, const char* name, const juce::MemoryBlock& block) { writeSeed (target, name, block.getData(), block.getSize()); }

// ---- saved states ----

juce::MemoryBlock stateOf (DunmereAudioProcessor& processor)
{
    // The bytes come from the processor's own save path, so running the tool again after a change
    // to the state format gives seeds in the new format.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The text must be well-formed XML, because the parse result is dereferenced at once and parseXML
// returns null for anything it cannot read. The framework then writes the tree out again in its
// own layout, so exact spelling is not preserved; binaryText is for cases where it matters.
juce::MemoryBlock binaryXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// The binary form around text as it stands, for text no XML writer would make.
juce::MemoryBlock binaryText (const std::string& text)
{
    // Builds by hand the layout copyXmlToBinary produces: a four-byte marker, a four-byte length,
    // the text, and a zero byte that the length does not count. writeInt is little-endian, so the
    // marker comes out as 56 43 32 21, the same four bytes that open eightBytes below.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The seeds go from intact to damaged: states saved by a real processor, well-formed XML with odd
// content, text that is itself malformed, and lastly blobs whose eight-byte header is cut short or
// altered.
void writeStateSeeds()
{
    {
        DunmereAudioProcessor fresh;
        writeSeed ("state", "fresh", stateOf (fresh));
    }
    {
        DunmereAudioProcessor changed;
        // These values are in the parameters' own units, not the 0 to 1 scale a host uses.
        const std::pair<const char*, float> settings[] { { ParameterIds::pickup, 2.0f },        { ParameterIds::articulation, 8.0f },
                                                         { ParameterIds::bridgeVolume, 3.5f },  { ParameterIds::bridgeTone, 0.0f },
                                                         { ParameterIds::neckVolume, 7.25f },   { ParameterIds::neckTone, 9.99f },
                                                         { ParameterIds::output, 6.0f },        { ParameterIds::autoSustain, 1.0f },
                                                         { ParameterIds::pitchBendRange, 6.0f } };
        for (const auto& [id, value] : settings)
        {
            // setValueNotifyingHost takes a normalised value, hence the conversion. The pointer is
            // used unchecked, so the ids in the table must exist in the processor's parameter
            // tree.
            auto* parameter = changed.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        writeSeed ("state", "every-parameter-changed", stateOf (changed));
    }

    // Three values that are no usable number sit beside a valid pickup, so one state holds both
    // kinds.
    writeSeed ("state",
               "values-not-numbers",
               binaryXml ("<DunmereState><PARAM id=\"output\" value=\"nan\"/><PARAM id=\"bridge_volume\" value=\"inf\"/>"
                          "<PARAM id=\"neck_tone\" value=\"loud\"/><PARAM id=\"pickup\" value=\"1\"/></DunmereState>"));
    // Articulation 9 is one past the top index of 8, and 0.7 lies between the off and on values of
    // auto_sustain.
    writeSeed ("state",
               "values-out-of-range",
               binaryXml ("<DunmereState><PARAM id=\"articulation\" value=\"9\"/><PARAM id=\"output\" value=\"-50\"/>"
                          "<PARAM id=\"pitch_bend_range\" value=\"-3\"/><PARAM id=\"auto_sustain\" value=\"0.7\"/></DunmereState>"));
    // Besides the foreign root, pickup appears twice with different values, one PARAM has an
    // unknown id, one has no id at all, and one is nested a level deeper than usual.
    writeSeed ("state",
               "other-root-unknown-and-duplicate-children",
               binaryXml ("<SomethingElse version=\"3\"><PARAM id=\"pickup\" value=\"2\"/><PARAM id=\"pickup\" value=\"0\"/>"
                          "<PARAM id=\"volume\" value=\"4\"/><PARAM value=\"1\"/><EXTRA><PARAM id=\"articulation\" value=\"3\"/></EXTRA>"
                          "</SomethingElse>"));

    // Text the framework's XML parser once looped on, read past the end of, or
    // turned into a tree whose saves said something else.
    writeSeed ("state", "processing-instruction-inside-an-element", binaryText ("<DunmereState><PARAM id=\"pickup\" value=\"2\"/><?x?>text</DunmereState>"));
    // One PARAM carries two id attributes, so the value 7.25 could belong to either parameter.
    writeSeed ("state", "repeated-attribute", binaryText ("<DunmereState><PARAM id=\"auto_sustain\" id=\"neck_volume\" value=\"7.25\"/></DunmereState>"));
    // Lead bytes followed by no continuation byte, and bytes that start no character at all.
    writeSeed (
        "state", "malformed-utf8", binaryText ("<DunmereState><PARAM id=\"pickup\" value=\"1\"/></DunmereSta" + std::string (120, '\xdb') + "te>\xff\xfe"));

    // The stray bytes sit inside the quoted version string, before the root element begins.
    writeSeed ("state",
               "malformed-utf8-in-the-declaration",
               binaryText ("<?xml version=\"1.0\xff\xff\xff\"?> <DunmereState><PARAM id=\"pickup\" value=\"2\"/></DunmereState>"));
    // The text stops in the middle of the reference, with neither a semicolon nor a closing root
    // tag after it.
    writeSeed ("state", "unterminated-character-reference", binaryText ("<DunmereState><PARAM id=\"pickup\" value=\"2\"/>&#x31"));

    // A bare header: the marker followed by a length of zero, with no text and no terminating
    // byte.
    const std::uint8_t eightBytes[] { 0x56, 0x43, 0x32, 0x21, 0x00, 0x00, 0x00, 0x00 };
    writeSeed ("state", "eight-bytes", eightBytes, sizeof (eightBytes));

    auto wrongMagic = binaryXml ("<DunmereState><PARAM id=\"pickup\" value=\"2\"/></DunmereState>");
    // Flipping all bits of the first byte turns 0x56 into 0xa9. The length and the text stay
    // intact, so the marker alone is wrong.
    static_cast<std::uint8_t*> (wrongMagic.getData())[0] ^= 0xff;
    writeSeed ("state", "wrong-magic", wrongMagic);

    auto lyingLength = binaryXml ("<DunmereState><PARAM id=\"neck_volume\" value=\"2\"/></DunmereState>");
    // Bytes 4 to 7 hold the length, lowest byte first, so 0x7f in byte 5 claims at least 0x7f00 =
    // 32512 bytes for a text of roughly a hundred.
    static_cast<std::uint8_t*> (lyingLength.getData())[5] = 0x7f; // the text claims to be far longer than the blob
    writeSeed ("state", "length-beyond-the-blob", lyingLength);
}

// ---- sample-library recordings ----

void writeSampleVoiceSeeds()
{
    // The two middle values are the lowest and highest a signed 24-bit sample can hold.
    writeSeed ("sample_voice", "mono24-four-frames", mono24 ({ 1, -8388608, 8388607, 4 }));
    writeSeed ("sample_voice", "mono24-two-frames-at-1000hz", mono24 ({ 100, -100 }, 1000));
    writeSeed ("sample_voice", "mono24-at-192khz", mono24 ({ 1, 2, 3, 4, 5, 6, 7, 8 }, 192000));
    // The figures given to the fmt helpers are format tag, channel count, sample rate and bits per
    // sample, in that order; tag 1 is PCM.
    writeSeed ("sample_voice", "extensible", riffWave ({ chunk ("fmt ", extensibleFmtBody ({ 1, 1, 48000, 24 })), chunk ("data", samples24 ({ 5, 6, 7 })) }));
    // The LIST body is three bytes long. RIFF aligns chunks to even offsets, so a reader must step
    // over a pad byte to reach the data chunk.
    writeSeed ("sample_voice",
               "odd-chunk-before-data",
               riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 44100, 24 })), chunk ("LIST", { 'a', 'b', 'c' }), chunk ("data", samples24 ({ 1, 2, 3 })) }));
    writeSeed ("sample_voice", "data-before-fmt", riffWave ({ chunk ("data", samples24 ({ 1, 2, 3 })), chunk ("fmt ", fmtBody ({ 1, 1, 44100, 24 })) }));
    // This seed and the next each change one property of the mono 24-bit form: here the channel
    // count, there the sample width.
    writeSeed ("sample_voice", "stereo24", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 24 })), chunk ("data", samples24 ({ 1, 2, 3, 4 })) }));
    writeSeed ("sample_voice", "mono16", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 44100, 16 })), chunk ("data", samples16 ({ 1, 2, 3, 4 })) }));
    writeSeed ("sample_voice", "one-frame", mono24 ({ 42 }));
    // The data only fits the second fmt chunk: three 24-bit mono samples are 9 bytes, which is
    // three frames of 3 bytes but no whole number of the 4-byte frames the first one describes.
    writeSeed (
        "sample_voice",
        "second-fmt-replaces-first",
        riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 16 })), chunk ("fmt ", fmtBody ({ 1, 1, 22050, 24 })), chunk ("data", samples24 ({ 9, 8, 7 })) }));
    // The size field claims 3000 bytes where 9 are present.
    writeSeed ("sample_voice",
               "data-size-beyond-the-file",
               riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 44100, 24 })), chunkWithSizeField ("data", 3000, samples24 ({ 1, 2, 3 })) }));
}

// ---- embedded pick-scrape recordings ----

Bytes pcm16 (std::uint32_t channels, std::uint32_t rate, const std::vector<std::int16_t>& values)
{
    // Values are interleaved by channel, so a stereo list needs an even count: six values make
    // three frames.
    return riffWave ({ chunk ("fmt ", fmtBody ({ 1, channels, rate, 16 })), chunk ("data", samples16 (values)) });
}

void writePickScrapeSeeds()
{
    writeSeed ("pick_scrape", "mono16", pcm16 (1, 44100, { 0, 1000, -32768, 32767, 5, -5 }));
    writeSeed ("pick_scrape", "stereo16", pcm16 (2, 44100, { 100, -100, 32767, -32768, 0, 0, 7, 8 }));
    writeSeed ("pick_scrape", "stereo16-at-1000hz", pcm16 (2, 1000, { 1, 2, 3, 4, 5, 6 }));
    writeSeed ("pick_scrape", "mono16-at-384khz", pcm16 (1, 384000, { 1, 2, 3, 4, 5, 6, 7, 8 }));
    writeSeed ("pick_scrape", "data-before-fmt", riffWave ({ chunk ("data", samples16 ({ 1, 2, 3, 4 })), chunk ("fmt ", fmtBody ({ 1, 1, 44100, 16 })) }));
    // The first data chunk comes before any fmt chunk and holds one stereo frame, the last holds
    // three. The three-byte junk chunk between them adds the odd-length case.
    writeSeed ("pick_scrape",
               "odd-chunk-and-later-data-wins",
               riffWave ({ chunk ("data", samples16 ({ 9, 9 })),
                           chunk ("junk", { 1, 2, 3 }),
                           chunk ("fmt ", fmtBody ({ 1, 2, 48000, 16 })),
                           chunk ("data", samples16 ({ 1, 2, 3, 4, 5, 6 })) }));
    // The fifth fmt figure sets the block align to 6, while two 16-bit channels need 4. The 12
    // data bytes are three frames by one measure and two by the other.
    writeSeed (
        "pick_scrape", "block-align-wrong", riffWave ({ chunk ("fmt ", fmtBody ({ 1, 2, 44100, 16, 6 })), chunk ("data", samples16 ({ 1, 2, 3, 4, 5, 6 })) }));
    // Format tag 3 means IEEE float, here paired with a 16-bit sample width.
    writeSeed ("pick_scrape", "float-format", riffWave ({ chunk ("fmt ", fmtBody ({ 3, 1, 44100, 16 })), chunk ("data", samples16 ({ 1, 2 })) }));
    writeSeed ("pick_scrape", "one-frame", pcm16 (1, 44100, { 12345 }));
    // The size field claims 5000 bytes where two samples, 4 bytes, are present.
    writeSeed ("pick_scrape",
               "data-size-beyond-the-blob",
               riffWave ({ chunk ("fmt ", fmtBody ({ 1, 1, 44100, 16 })), chunkWithSizeField ("data", 5000, samples16 ({ 1, 2 })) }));
}

// ---- playing scripts for the block callback ----

script::Event noteOn (int note, int velocity, int position, int channel = 1)
{
    // Channels count from 1 to 16 while the status byte stores 0 to 15, so channel 16 gives 0x9f.
    // The position is passed on unchecked, which lets a script place events outside their block.
    return { { (std::uint8_t) (0x90 | (channel - 1)), (std::uint8_t)note, (std::uint8_t)velocity }, position };
}

script::Event noteOff (int note, int position) { return { { 0x80, (std::uint8_t)note, 64 }, position }; }

// The value is 14 bits, 0 to 16383, sent low seven bits first: 12000 becomes 96 and 93, and the
// centre 8192 becomes 0 and 64. A larger value would set the top bit of the second byte, which
// MIDI data bytes must leave clear.
script::Event pitchWheel (int value, int position) { return { { 0xe0, (std::uint8_t) (value & 127), (std::uint8_t) (value >> 7) }, position }; }

script::Event controller (int number, int value, int position) { return { { 0xb0, (std::uint8_t)number, (std::uint8_t)value }, position }; }

// setNormalised and setRawBits address parameters by index. The numbers follow the order of the
// settings table in writeStateSeeds, where bridgeTone stands fourth and so is 3; a wrong index
// would quietly change a different parameter.
constexpr int pickupIndex = 0;
constexpr int articulationIndex = 1;
constexpr int bridgeToneIndex = 3;
constexpr int outputIndex = 6;
constexpr int autoSustainIndex = 7;
constexpr int bendRangeIndex = 8;

// A script is built by chained calls, and their order is the order of the steps in it. By the seed
// names, the first constructor argument picks the sample rate (0 for 8 kHz, 1 for 22, 2 for 44, 3
// for 48, 4 for 96) and the second picks mono. Some render calls ask for more frames than the
// third argument, such as 1024 against 512.
void writeProcessBlockSeeds()
{
    // The writer is a temporary that lives until the call ends, so its bytes have to reach the
    // file inside this lambda.
    const auto write = [] (const char* name, const script::ScriptWriter& writer) { writeSeed ("process_block", name, writer.bytes); };

    // Six notes at the open-string pitches of standard tuning start in one block, with velocities
    // from 127 down to 1. The event at 511, the last frame, is listed before the one at 200, so
    // the list is not in time order.
    write ("chord-and-release-8khz",
           script::ScriptWriter (0, false, 512)
               .render (512, { noteOn (40, 127, 0), noteOn (45, 100, 0), noteOn (50, 90, 3), noteOn (55, 80, 100), noteOn (59, 70, 511), noteOn (64, 1, 200) })
               .render (512)
               .render (512, { noteOff (40, 0), noteOff (45, 10), noteOff (50, 20), noteOff (55, 30), noteOff (59, 40), noteOff (64, 50) })
               .render (1024));

    // Notes below 33, under the playable range, are mixed with playable ones. Some are held over a
    // block boundary, as 18 is, and 19 is released by a note-on of velocity 0, which MIDI treats
    // as a note-off. Four events share position 4, so their order in the list matters.
    write ("keyswitches-48khz-mono",
           script::ScriptWriter (3, true, 256)
               .render (256, { noteOn (14, 100, 0), noteOn (26, 100, 0), noteOn (60, 100, 0) })
               .render (256, { noteOn (13, 100, 5), noteOn (28, 100, 6), noteOn (64, 90, 7), noteOff (13, 8) })
               .render (256, { noteOn (18, 127, 0), noteOn (19, 60, 1), noteOn (30, 100, 50) })
               .render (256, { noteOff (18, 0), noteOn (19, 0, 3), noteOn (12, 1, 4), noteOn (32, 100, 4), noteOn (52, 100, 4), noteOn (55, 100, 4) })
               .writeBack()
               .render (512));

    // The wheel is at its lowest when the bend range changes between blocks. Controller 123 is All
    // Notes Off and 120 All Sound Off; the first comes one frame before a new note, the second on
    // the last frame of a block.
    write ("wheel-and-panic-44khz",
           script::ScriptWriter (2, false, 128)
               .render (128, { noteOn (52, 110, 0), pitchWheel (16383, 1), pitchWheel (0, 64) })
               .setNormalised (bendRangeIndex, 1.0f)
               .render (128, { pitchWheel (12000, 10) })
               .render (128, { controller (123, 0, 0), noteOn (57, 100, 1) })
               .render (128, { controller (120, 0, 127), pitchWheel (8192, 127) })
               .render (128));

    // Articulation is normalised over the indices 0 to 8, so 7/8 selects 7 and 1/8 selects 1. Note
    // 64 is struck on three successive frames, and the output goes to its maximum before the long
    // last block.
    write ("sample-layer-notes-44khz",
           script::ScriptWriter (2, false, 512)
               .setNormalised (autoSustainIndex, 1.0f)
               .render (512, { noteOn (40, 10, 0), noteOn (45, 10, 0), noteOn (64, 127, 3), noteOn (69, 127, 4), noteOn (47, 127, 5), noteOn (52, 30, 6) })
               .setNormalised (articulationIndex, 7.0f / 8.0f)
               .render (512, { noteOn (64, 127, 0), noteOn (64, 127, 1), noteOn (64, 127, 2), noteOn (57, 127, 3), noteOn (40, 127, 4), noteOn (69, 127, 5) })
               .setNormalised (articulationIndex, 1.0f / 8.0f)
               .render (512, { noteOn (45, 40, 0) })
               .setNormalised (outputIndex, 1.0f)
               .render (2048));

    // Positions fall just outside their blocks as well as inside: -16 and 17 in a block of one
    // frame, 7 in a block of seven, -1 and 64 in a block of 64. Position 4095 is the last valid
    // frame of the final block, and the first block has no frames at all.
    write ("blocks-of-every-size-22khz",
           script::ScriptWriter (1, false, 64)
               .render (0, { noteOn (60, 100, 0) })
               .render (1, { noteOn (62, 100, -16), noteOn (64, 100, 17) })
               .render (7, { noteOn (65, 100, 6), noteOff (60, 7) })
               .render (64, { noteOn (67, 100, -1), noteOn (69, 100, 64) })
               .render (4096, { noteOn (41, 100, 4095) }));

    // setRawBits carries values the 0 to 1 scale cannot express. Before the second block only the
    // bridge tone is given an ordinary value again.
    write ("wild-parameter-values-8khz",
           script::ScriptWriter (0, false, 1024)
               .setRawBits (bridgeToneIndex, std::numeric_limits<float>::quiet_NaN())
               .setRawBits (outputIndex, std::numeric_limits<float>::infinity())
               .setRawBits (pickupIndex, -3.0f)
               .setRawBits (bendRangeIndex, 40.0f)
               .render (1024, { noteOn (48, 100, 0), pitchWheel (0, 100) })
               .setNormalised (bridgeToneIndex, 0.0f)
               .render (1024));

    // The notes overlap: 62 starts one frame before 60 is released, and later 64 and 67 start on
    // the same frame. Note 30 near the end lies below the playable range.
    write ("legato-and-slides-48khz",
           script::ScriptWriter (3, false, 512)
               .selectArticulation (8)
               .render (512, { noteOn (60, 100, 0) })
               .render (512, { noteOn (62, 100, 100), noteOff (60, 101) })
               .render (512, { noteOn (58, 100, 10), noteOff (62, 11), noteOn (64, 100, 12), noteOn (67, 100, 12) })
               .selectArticulation (5)
               .render (512, { noteOn (50, 127, 0), noteOn (30, 127, 256) })
               .selectArticulation (6)
               .render (512, { noteOn (45, 127, 0) }));

    // Key presses are separate steps between blocks, not events with a position. The articulations
    // -1 and 9 lie one step beyond either end of the valid indices.
    write ("on-screen-keyboard-96khz",
           script::ScriptWriter (4, false, 2048)
               .key (1, 60, 100)
               .key (16, 64, 127)
               .key (1, 24, 100)
               .render (2048)
               .key (1, 60, 0)
               .writeBack()
               .selectArticulation (-1)
               .selectArticulation (9)
               .render (2048));
}

// ---- MIDI files for the renderer ----

juce::MemoryBlock midiFileBytes (const juce::MidiFile& file, int format)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, format);
    return out.getMemoryBlock();
}

// Times are absolute ticks from the start of the track; the file writer turns them into the deltas
// a MIDI file stores.
juce::MidiMessageSequence notes (std::initializer_list<std::pair<juce::MidiMessage, double>> events)
{
    juce::MidiMessageSequence sequence;
    // Taken by value because the elements of an initializer_list are const and the time stamp has
    // to be set on the message.
    for (auto [message, ticks] : events)
    {
        message.setTimeStamp (ticks);
        sequence.addEvent (message);
    }
    return sequence;
}

void writeMidiFileSeeds()
{
    {
        // The tempo track governs the notes in the other track. At 96 ticks per quarter note,
        // 500000 microseconds per quarter puts tick 192 at 1 s; from there the tempo doubles, so
        // the note-off at tick 200 falls about 21 ms later instead of 42.
        juce::MidiFile file;
        file.setTicksPerQuarterNote (96);
        file.addTrack (notes ({ { juce::MidiMessage::tempoMetaEvent (500000), 0 },
                                { juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0 },
                                { juce::MidiMessage::tempoMetaEvent (250000), 192 } }));
        file.addTrack (notes ({ { juce::MidiMessage::noteOn (1, 40, (juce::uint8)100), 0 },
                                { juce::MidiMessage::noteOn (1, 47, (juce::uint8)100), 0 },
                                { juce::MidiMessage::noteOn (1, 52, (juce::uint8)100), 24 },
                                { juce::MidiMessage::pitchWheel (1, 12000), 48 },
                                { juce::MidiMessage::noteOff (1, 40), 96 },
                                { juce::MidiMessage::noteOff (1, 47), 96 },
                                { juce::MidiMessage::noteOff (1, 52), 200 },
                                { juce::MidiMessage::controllerEvent (1, 123, 0), 300 } }));
        writeSeed ("midi_file", "two-tracks-with-tempo-changes", midiFileBytes (file, 1));
    }
    {
        // Format 0 holds a single track. With no tempo event the MIDI default of 120 beats per
        // minute applies, so the last event, at tick 960, falls at 1 s.
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (notes ({ { juce::MidiMessage::noteOn (1, 14, (juce::uint8)100), 0 },
                                { juce::MidiMessage::noteOn (1, 26, (juce::uint8)100), 0 },
                                { juce::MidiMessage::noteOn (1, 60, (juce::uint8)127), 10 },
                                { juce::MidiMessage::noteOn (1, 18, (juce::uint8)127), 10 },
                                { juce::MidiMessage::noteOff (1, 18), 200 },
                                { juce::MidiMessage::noteOn (1, 30, (juce::uint8)90), 400 },
                                { juce::MidiMessage::noteOff (1, 60), 960 } }));
        writeSeed ("midi_file", "keyswitches-format-0", midiFileBytes (file, 0));
    }
    {
        juce::MidiFile file;
        // 25 frames per second at 40 ticks each make 1000 ticks per second, so a tick is a
        // millisecond and the note lasts half a second, whatever the tempo.
        file.setSmpteTimeFormat (25, 40);
        file.addTrack (notes ({ { juce::MidiMessage::noteOn (2, 64, (juce::uint8)80), 0 },
                                { juce::MidiMessage::createSysExMessage ("\x7e\x7f\x09\x01", 4), 10 },
                                { juce::MidiMessage::textMetaEvent (1, "take one"), 20 },
                                { juce::MidiMessage::noteOff (2, 64), 500 } }));
        writeSeed ("midi_file", "smpte-timing-with-sysex", midiFileBytes (file, 1));
    }

    // Time divisions of zero: SMPTE frames of zero ticks, and zero ticks per quarter note.
    const std::uint8_t zeroTicksPerFrame[] { 'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,   0,  0,    1,  0xe7, 0, 'M',  'T',  'r',
                                             'k', 0,   0,   0,   12, 0, 0x90, 40, 100, 10, 0x80, 40, 0,    0, 0xff, 0x2f, 0 };
    // Bytes 12 and 13 are the time division. A set top bit marks SMPTE timing: 0xe7 is -25 as a
    // signed byte, for 25 frames per second, and the 0 after it is the ticks per frame.
    writeSeed ("midi_file", "smpte-zero-ticks-per-frame", zeroTicksPerFrame, sizeof (zeroTicksPerFrame));
    auto zeroTicksPerQuarter = std::vector<std::uint8_t> (std::begin (zeroTicksPerFrame), std::end (zeroTicksPerFrame));
    // Clearing this byte also clears the SMPTE mark, so the division reads as zero ticks per
    // quarter note while the track stays the same.
    zeroTicksPerQuarter[12] = 0;
    writeSeed ("midi_file", "zero-ticks-per-quarter-note", zeroTicksPerQuarter.data(), zeroTicksPerQuarter.size());

    // A complete header that declares format 1, no tracks and 96 ticks per quarter note.
    const std::uint8_t headerOnly[] { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96 };
    writeSeed ("midi_file", "header-without-tracks", headerOnly, sizeof (headerOnly));

    // Running status: one note-on status byte followed by three notes.
    const std::uint8_t runningStatus[] { 'M', 'T', 'h', 'd',  0,  0,   0,  6,  0,   0,  0,  1,   0,    96, 'M', 'T', 'r',  'k',  0, 0,
                                         0,   17,  0,   0x90, 40, 100, 10, 45, 100, 10, 50, 100, 0x60, 40, 0,   0,   0xff, 0x2f, 0 };
    // The events after the first omit the status byte and reuse 0x90. The last of them, 96 ticks
    // on, is note 40 at velocity 0 and so a note-off; 45 and 50 are left sounding when the track
    // ends.
    writeSeed ("midi_file", "running-status", runningStatus, sizeof (runningStatus));
}

int runCommandLine (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: dunmere_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }

    // Must outlive the write functions, since they create processors whose parameter trees and
    // timers expect JUCE to be running.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    corpusRoot = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    writeStateSeeds();
    writeSampleVoiceSeeds();
    writePickScrapeSeeds();
    writeProcessBlockSeeds();
    writeMidiFileSeeds();
    return 0;
}
} // namespace
} // namespace dunmere

int main (int argc, char** argv) { return dunmere::runCommandLine (argc, argv); }
