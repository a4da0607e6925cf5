// dunmere-assets OUTPUT_FOLDER: writes the embedded assets (eight pictures,
// two pick-scrape recordings, four cabinet impulse responses) into the folder, the same bytes on
// every run.
#include "AssetFiles.h"
#include "CabinetImpulses.h"
#include "ControlPictures.h"
#include "GuitarBackground.h"
#include "PickScrapeSynthesis.h"

#include <cstdio>
#include <functional>

namespace dunmere
{
namespace
{
constexpr int badArgumentsExitCode = 2;
constexpr int writeFailedExitCode = 1;

struct AssetRecipe
{
    const char* fileName;
    std::function<juce::MemoryBlock()> make;
};

juce::MemoryBlock picture (const juce::Image& image) { return assetfiles::encodePng (image, true); }
juce::MemoryBlock recording (const juce::AudioBuffer<float>& audio) { return assetfiles::encodeWav16 (audio, scrapes::sampleRate); }
juce::MemoryBlock cabinet (const cabinets::SpeakerCabinet& model) { return assetfiles::encodeWav16 (cabinets::synthesise (model), cabinets::sampleRate); }

std::vector<AssetRecipe> recipes()
{
    return {
        { "bg_bridge.png", [] { return picture (drawGuitarBackground (PickupGlow::bridge)); } },
        { "bg_both.png", [] { return picture (drawGuitarBackground (PickupGlow::both)); } },
        { "bg_neck.png", [] { return picture (drawGuitarBackground (PickupGlow::neck)); } },
        { "knob_static_base.png", [] { return picture (drawKnobBase()); } },
        { "tone_knob_spin.png", [] { return picture (drawKnobCap ("Tone")); } },
        { "volume_knob_spin.png", [] { return picture (drawKnobCap ("Volume")); } },
        { "settings_icon.png", [] { return picture (drawSettingsIcon()); } },
        { "orvalen_logo_white.png", [] { return assetfiles::encodePng (drawMakersLogo(), false); } },
        { "pick_scrape_short.wav", [] { return recording (scrapes::synthesiseShortScrape()); } },
        { "pick_scrape_long.wav", [] { return recording (scrapes::synthesiseLongScrape()); } },
        { "cab_tweed_1x12.wav", [] { return cabinet (cabinets::tweedOpenBack1x12()); } },
        { "cab_british_4x12.wav", [] { return cabinet (cabinets::britishClosedBack4x12()); } },
        { "cab_british_4x12_off_axis.wav", [] { return cabinet (cabinets::britishClosedBack4x12OffAxis()); } },
        { "cab_american_2x12_room.wav", [] { return cabinet (cabinets::americanOpenBack2x12Room()); } },
    };
}

int runCommandLine (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: dunmere-assets OUTPUT_FOLDER\n");
        return badArgumentsExitCode;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (!folder.isDirectory())
    {
        std::fprintf (stderr, "dunmere-assets: %s is not a folder\n", folder.getFullPathName().toRawUTF8());
        return badArgumentsExitCode;
    }

    for (const auto& recipe : recipes())
    {
        const auto target = folder.getChildFile (recipe.fileName);
        if (!assetfiles::writeFile (target, recipe.make()))
        {
            std::fprintf (stderr, "dunmere-assets: could not write %s\n", target.getFullPathName().toRawUTF8());
            return writeFailedExitCode;
        }
        std::printf ("%s\n", recipe.fileName);
    }

    return 0;
}
} // namespace
} // namespace dunmere

int main (int argc, char* argv[]) { return dunmere::runCommandLine (argc, argv); }
