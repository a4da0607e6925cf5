/*
 * Holds the pictures and recordings compiled into the binary to the files on disk, to their
 * expected format and content, and to what the generator program writes afresh. Two tables list
 * the assets with their expected figures, and the tests that loop over them cover a new entry as
 * soon as it is added. Content is checked on decoded pixels and samples, while format is read from
 * the raw PNG and RIFF chunks, since decoding hides details such as interlacing or extra chunks.
 * The asset folder and the generator's path come in as macros, so both must exist on the machine
 * that runs the tests.
 */
#include "WavFixtures.h"
#include "samples/RiffChunks.h"
#include "samples/Samples.h"

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace dunmere
{
namespace
{
// A view of one embedded resource: data points into the binary and is not owned. The file name
// serves to find the file on disk and in the generator's output, and labels failures.
struct Asset
{
    const char* fileName;
    const char* data;
    int size;
};

struct Picture
{
    Asset asset;
    int width;
    int height;
    // True asks for full alpha at every pixel; false asks only that the top left pixel is fully
    // transparent.
    bool opaque;
    // False is a demand too: the pHYs chunk must then be absent.
    bool carriesPhysicalSize;
};

struct Recording
{
    Asset asset;
    // A frame is one sample for each of the two channels, so 4 bytes at 16 bits. At 44.1 kHz,
    // 68009 frames last about 1.54 s.
    int frames;
};

const std::vector<Picture> pictures {
    { { "bg_bridge.png", BinaryData::bg_bridge_png, BinaryData::bg_bridge_pngSize }, 1448, 1086, true, true },
    { { "bg_both.png", BinaryData::bg_both_png, BinaryData::bg_both_pngSize }, 1448, 1086, true, true },
    { { "bg_neck.png", BinaryData::bg_neck_png, BinaryData::bg_neck_pngSize }, 1448, 1086, true, true },
    { { "knob_static_base.png", BinaryData::knob_static_base_png, BinaryData::knob_static_base_pngSize }, 1280, 1280, false, true },
    { { "tone_knob_spin.png", BinaryData::tone_knob_spin_png, BinaryData::tone_knob_spin_pngSize }, 1280, 1280, false, true },
    { { "volume_knob_spin.png", BinaryData::volume_knob_spin_png, BinaryData::volume_knob_spin_pngSize }, 1280, 1280, false, true },
    { { "settings_icon.png", BinaryData::settings_icon_png, BinaryData::settings_icon_pngSize }, 1280, 1280, false, true },
    { { "orvalen_logo_white.png", BinaryData::orvalen_logo_white_png, BinaryData::orvalen_logo_white_pngSize }, 775, 640, false, false },
};

const std::vector<Recording> recordings {
    { { "pick_scrape_short.wav", BinaryData::pick_scrape_short_wav, BinaryData::pick_scrape_short_wavSize }, 68009 },
    { { "pick_scrape_long.wav", BinaryData::pick_scrape_long_wav, BinaryData::pick_scrape_long_wavSize }, 360202 },
};

juce::File assetFile (const char* fileName) { return juce::File (DUNMERE_ASSETS_DIR).getChildFile (fileName); }

// Plain char may be signed, and a byte of 128 or more would then turn negative when widened; the
// parsers read unsigned bytes instead.
const std::uint8_t* bytesOf (const Asset& asset) { return reinterpret_cast<const std::uint8_t*> (asset.data); }

// PNG stores its integers with the most significant byte first: 0, 0, 5, 168 reads as 5 * 256 +
// 168 = 1448. Each byte is widened before its shift because a high byte shifted by 24 would not
// fit a signed int.
std::uint32_t bigEndian32 (const std::uint8_t* bytes)
{
    return ((std::uint32_t)bytes[0] << 24) | ((std::uint32_t)bytes[1] << 16) | ((std::uint32_t)bytes[2] << 8) | bytes[3];
}

// The body points into the asset's own memory, and length counts the body alone, without the
// length, type and checksum fields around it.
struct PngChunk
{
    std::string type;
    const std::uint8_t* body;
    std::uint32_t length;
};

std::vector<PngChunk> pngChunks (const Asset& asset)
{
    std::vector<PngChunk> chunks;
    const auto* bytes = bytesOf (asset);
    const auto size = (std::size_t)asset.size;

    // The first 8 bytes are the PNG signature. Every chunk adds 12 bytes to its body: 4 of length,
    // 4 of type and 4 of checksum, which is not verified here. A 13-byte IHDR body thus takes 25
    // bytes, and the next chunk starts at offset 33.
    for (std::size_t offset = 8; offset + 12 <= size;)
    {
        const auto length = bigEndian32 (bytes + offset);
        // A chunk that claims more bytes than are left ends the walk and is not listed, so each
        // listed body lies wholly inside the asset.
        if (offset + 12 + length > size)
            break;
        chunks.push_back ({ std::string (reinterpret_cast<const char*> (bytes + offset + 4), 4), bytes + offset + 8, length });
        offset += 12 + length;
    }
    return chunks;
}

// Gives the first chunk of that type, or null if there is none. The result points into the
// caller's vector, which must outlive it and stay unchanged.
const PngChunk* findChunk (const std::vector<PngChunk>& chunks, const char* type)
{
    for (const auto& chunk : chunks)
        if (chunk.type == type)
            return &chunk;
    return nullptr;
}

// Stops at the first pixel that is not fully opaque. An image decoded without an alpha channel
// passes as well, so the colour type has to be checked separately in the header.
bool everyPixelIsOpaque (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 255)
                return false;
    return true;
}

std::vector<Asset> allAssets()
{
    std::vector<Asset> assets;
    for (const auto& picture : pictures)
        assets.push_back (picture.asset);
    for (const auto& recording : recordings)
        assets.push_back (recording.asset);
    return assets;
}
} // namespace

TEST (EmbeddedAssets, EachResourceIsItsFileByteForByte)
{
    for (const auto& asset : allAssets())
    {
        juce::MemoryBlock file;
        ASSERT_TRUE (assetFile (asset.fileName).loadFileAsData (file)) << asset.fileName;
        // The block comparison below would also catch a wrong length, but this one shows both
        // sizes when it fails.
        EXPECT_EQ ((int)file.getSize(), asset.size) << asset.fileName;
        EXPECT_EQ (file, juce::MemoryBlock (asset.data, (size_t)asset.size)) << asset.fileName;
    }
}

TEST (EmbeddedAssets, PicturesAreNonInterlacedRgbaPngsOfTheirSize)
{
    for (const auto& picture : pictures)
    {
        const auto& asset = picture.asset;
        const auto image = juce::ImageFileFormat::loadFrom (asset.data, (size_t)asset.size);
        ASSERT_TRUE (image.isValid()) << asset.fileName;
        EXPECT_EQ (image.getWidth(), picture.width) << asset.fileName;
        EXPECT_EQ (image.getHeight(), picture.height) << asset.fileName;

        const auto chunks = pngChunks (asset);
        ASSERT_FALSE (chunks.empty()) << asset.fileName;
        ASSERT_EQ (chunks.front().type, "IHDR") << asset.fileName;
        // The IHDR body holds the width in bytes 0 to 3, the height in 4 to 7, then one byte each
        // for bit depth, colour type, compression, filter and interlace. The chunk's type is
        // asserted first because these offsets mean nothing in any other chunk.
        const auto* header = chunks.front().body;
        EXPECT_EQ (bigEndian32 (header), (std::uint32_t)picture.width);
        EXPECT_EQ (bigEndian32 (header + 4), (std::uint32_t)picture.height);
        EXPECT_EQ (header[8], 8) << asset.fileName << ": bit depth";
        EXPECT_EQ (header[9], 6) << asset.fileName << ": colour type RGBA";
        EXPECT_EQ (header[12], 0) << asset.fileName << ": interlace";

        const auto* physical = findChunk (chunks, "pHYs");
        if (picture.carriesPhysicalSize)
        {
            ASSERT_NE (physical, nullptr) << asset.fileName;
            // Two 4-byte densities and a unit byte; the length must be certain before byte 8 is
            // read. The density expected is 72 / 0.0254 = 2834.6, rounded to 2835 pixels per
            // metre.
            ASSERT_EQ (physical->length, 9u);
            EXPECT_EQ (bigEndian32 (physical->body), 2835u) << asset.fileName << ": 72 dpi in pixels per metre";
            EXPECT_EQ (bigEndian32 (physical->body + 4), 2835u) << asset.fileName;
            EXPECT_EQ (physical->body[8], 1) << asset.fileName << ": unit is the metre";
        }
        else
        {
            EXPECT_EQ (physical, nullptr) << asset.fileName;
        }

        if (picture.opaque)
            EXPECT_TRUE (everyPixelIsOpaque (image)) << asset.fileName;
        else
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << asset.fileName << ": transparent surround";
    }
}

TEST (EmbeddedAssets, BackgroundsDifferOnlyAroundThePickups)
{
    const auto bridge = juce::ImageFileFormat::loadFrom (BinaryData::bg_bridge_png, (size_t)BinaryData::bg_bridge_pngSize);
    const auto neck = juce::ImageFileFormat::loadFrom (BinaryData::bg_neck_png, (size_t)BinaryData::bg_neck_pngSize);
    ASSERT_TRUE (bridge.isValid() && neck.isValid());

    const juce::Image::BitmapData a (bridge, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (neck, juce::Image::BitmapData::readOnly);
    // Grows into the smallest box around all differing pixels, so its left edge is the leftmost
    // change. Differences at (900, 200) and (1100, 500) make a box at (900, 200), 201 wide and 301
    // high. The loop takes its bounds from the bridge picture and reads the neck picture at the
    // same places, so the two must be the same size.
    juce::Rectangle<int> changed;
    for (int y = 0; y < bridge.getHeight(); ++y)
        for (int x = 0; x < bridge.getWidth(); ++x)
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });

    // The glow sits on the guitar in the right half; the left half, under the
    // control panel, is the same in every background.
    ASSERT_FALSE (changed.isEmpty());
    // With a width of 1448 the half is 724, so the first column that may differ is 725.
    EXPECT_GT (changed.getX(), bridge.getWidth() / 2);
}

TEST (EmbeddedAssets, RecordingsAreStereoSixteenBitWithOnlyFmtAndData)
{
    for (const auto& recording : recordings)
    {
        const auto& asset = recording.asset;
        // The 44 bytes are 12 of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header. For
        // 68009 frames the file is 44 + 272036 = 272080 bytes.
        EXPECT_EQ (asset.size, 44 + recording.frames * 4) << asset.fileName;

        std::vector<std::pair<std::string, std::uint64_t>> chunks;
        riff::walkChunks (bytesOf (asset),
                          (std::size_t)asset.size,
                          [&] (const riff::Chunk& chunk)
                          {
                              chunks.emplace_back (std::string (reinterpret_cast<const char*> (chunk.id), 4), chunk.bodySize);
                              return true;
                          });
        // Comparing the whole list fixes the order as well, and makes any additional chunk, such
        // as a LIST of tags, a failure. The space in "fmt " belongs to the four-character id.
        const std::vector<std::pair<std::string, std::uint64_t>> expected { { "fmt ", 16 }, { "data", (std::uint64_t)recording.frames * 4 } };
        EXPECT_EQ (chunks, expected) << asset.fileName;

        PickScrapeSample sample;
        ASSERT_TRUE (sample.loadEmbeddedWav (asset.data, asset.size)) << asset.fileName;
        EXPECT_EQ (sample.buffer.getNumChannels(), 2) << asset.fileName;
        EXPECT_EQ (sample.buffer.getNumSamples(), recording.frames) << asset.fileName;
        EXPECT_EQ (sample.sampleRate, 44100.0) << asset.fileName;
    }
}

// What a player needs from a scrape: headroom, no DC, silence at both ends,
// and two channels that are alike but not identical.
TEST (EmbeddedAssets, RecordingsAreCleanStereoScrapes)
{
    for (const auto& recording : recordings)
    {
        PickScrapeSample sample;
        ASSERT_TRUE (sample.loadEmbeddedWav (recording.asset.data, recording.asset.size));
        const auto& buffer = sample.buffer;
        const auto frames = buffer.getNumSamples();
        // In frames, about 1.5 ms at 44.1 kHz.
        const auto edge = 64;

        double correlation = 0.0, leftEnergy = 0.0, rightEnergy = 0.0;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* s = buffer.getReadPointer (channel);
            double sum = 0.0;
            float peak = 0.0f;
            for (int i = 0; i < frames; ++i)
            {
                sum += s[i];
                peak = std::max (peak, std::abs (s[i]));
            }

            // The two bounds put the peak between about -10.5 and -0.4 dBFS, on each channel by
            // itself.
            EXPECT_LT (peak, 0.95f) << recording.asset.fileName << " channel " << channel;
            EXPECT_GT (peak, 0.3f) << recording.asset.fileName << " channel " << channel;
            // The mean may be off zero by about three steps of a 16-bit sample.
            EXPECT_LT (std::abs (sum / frames), 1e-4) << recording.asset.fileName << " channel " << channel << ": DC";

            for (int i = 0; i < edge; ++i)
            {
                EXPECT_LT (std::abs (s[i]), 2e-3f) << recording.asset.fileName << " start, frame " << i;
                EXPECT_LT (std::abs (s[frames - 1 - i]), 2e-3f) << recording.asset.fileName << " end, frame " << frames - 1 - i;
            }
        }

        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        for (int i = 0; i < frames; ++i)
        {
            correlation += (double)left[i] * right[i];
            leftEnergy += (double)left[i] * left[i];
            rightEnergy += (double)right[i] * right[i];
        }

        // Gives 1 for channels that are equal or differ only in gain, near 0 for unrelated ones
        // and below 0 for inverted ones. The upper bound therefore catches a mono recording stored
        // twice, even with one side turned down. A silent channel makes this 0 / 0, and a NaN
        // fails both comparisons.
        const auto normalised = correlation / std::sqrt (leftEnergy * rightEnergy);
        EXPECT_GT (normalised, 0.6) << recording.asset.fileName;
        EXPECT_LT (normalised, 0.995) << recording.asset.fileName;
    }
}

// The committed files are what the generator makes. Another compiler may
// round a last bit differently in the maths library, so samples may differ by
// one step and colours by two; a stale or hand-edited asset differs by far more.
TEST (EmbeddedAssets, GeneratorReproducesTheCommittedFiles)
{
    wavfixtures::TemporaryFolder output;
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { DUNMERE_ASSET_TOOL, output.get().getFullPathName() }));
    // Reading to the end waits for the generator to finish its output and keeps a full pipe from
    // stalling it, so the exit code is asked for only afterwards. The text read becomes the
    // failure message.
    const auto messages = generator.readAllProcessOutput();
    ASSERT_EQ (generator.getExitCode(), 0u) << messages;

    constexpr int headerSize = 44;
    for (const auto& recording : recordings)
    {
        juce::MemoryBlock generated;
        ASSERT_TRUE (output.child (recording.asset.fileName).loadFileAsData (generated)) << recording.asset.fileName;
        // This has to stop the test on a mismatch, because the header comparison and the sample
        // loop read both buffers up to the committed size.
        ASSERT_EQ ((int)generated.getSize(), recording.asset.size) << recording.asset.fileName;
        EXPECT_EQ (std::memcmp (generated.getData(), recording.asset.data, headerSize), 0) << recording.asset.fileName;

        // Reads the samples in place, which relies on the header being exactly 44 bytes and on a
        // little-endian machine, as WAV samples are stored low byte first.
        const auto* a = reinterpret_cast<const std::int16_t*> (static_cast<const char*> (generated.getData()) + headerSize);
        const auto* b = reinterpret_cast<const std::int16_t*> (recording.asset.data + headerSize);
        int largestStep = 0;
        // Counts single values, not frames: 68009 frames give 136018 of them. The subtraction is
        // done in int, so even -32768 - 32767 does not overflow.
        for (int i = 0; i < (recording.asset.size - headerSize) / 2; ++i)
            largestStep = std::max (largestStep, std::abs (a[i] - b[i]));
        EXPECT_LE (largestStep, 1) << recording.asset.fileName;
    }

    for (const auto& picture : pictures)
    {
        // Pictures are compared as decoded pixels, so differently compressed PNG files still match
        // if they show the same image.
        const auto generated = juce::ImageFileFormat::loadFrom (output.child (picture.asset.fileName));
        const auto committed = juce::ImageFileFormat::loadFrom (picture.asset.data, (size_t)picture.asset.size);
        ASSERT_TRUE (generated.isValid()) << picture.asset.fileName;
        // The loop below reads both pictures at the generated one's coordinates, so unequal bounds
        // must end the test here.
        ASSERT_EQ (generated.getBounds(), committed.getBounds()) << picture.asset.fileName;

        const juce::Image::BitmapData a (generated, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (committed, juce::Image::BitmapData::readOnly);
        int largestDifference = 0;
        for (int y = 0; y < generated.getHeight(); ++y)
        {
            for (int x = 0; x < generated.getWidth(); ++x)
            {
                // The four channels are judged separately and the worst one counts: (10, 20, 30,
                // 255) against (11, 18, 30, 255) gives 2 and still passes.
                const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
                for (auto [u, v] :
                     { std::pair { p.getRed(), q.getRed() }, { p.getGreen(), q.getGreen() }, { p.getBlue(), q.getBlue() }, { p.getAlpha(), q.getAlpha() } })
                    largestDifference = std::max (largestDifference, std::abs ((int)u - (int)v));
            }
        }
        EXPECT_LE (largestDifference, 2) << picture.asset.fileName;
    }
}
} // namespace dunmere
