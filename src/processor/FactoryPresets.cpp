/*
 * Builds a fixed list of named sounds and finds one by its name. Each sound is a sparse list of
 * parameter IDs with raw values. The list is made on the first call to factoryPresets() and then
 * kept, unchanged, for the rest of the program, so the pointers findFactoryPreset() hands out stay
 * good while it lives. Choices are stored as floats holding a position in the parameter table's
 * choice list, so the constants below must be kept in step with the order of that table.
 */
#include "FactoryPresets.h"

#include "ParameterIds.h"
#include "ParameterTable.h"

#include <algorithm>
#include <cctype>

namespace dunmere
{
namespace
{
namespace id = ParameterIds;

// Choice indices, named as the table's choices are.
constexpr float bridge = 0.0f, both = 1.0f, neck = 2.0f;
constexpr float palmMute = 1.0f, deadNote = 2.0f, naturalHarmonics = 3.0f, pinchHarmonics = 4.0f, slideUp = 5.0f, slideDown = 6.0f, vibrato = 7.0f,
                legatoSlide = 8.0f;
// These are places in the tuning list, not semitones: dropCSharp is 3 because it comes third after
// position 0, whatever its pitches are.
constexpr float halfStepDown = 1.0f, dropD = 2.0f, dropCSharp = 3.0f, openG = 4.0f, openD = 5.0f, dadgad = 6.0f;
// Switches are raw floats as well. Off is written out as 0.0f where a preset needs it: British
// Stack sets reverbOn that way, because leaving the ID out would give the parameter's default,
// which need not be off.
constexpr float on = 1.0f;
// All these constants are plain floats, so the compiler can't tell which parameter one belongs to.
// Pairing id::cabinet with neck would compile and select position 2, britishOffAxis; check each ID
// against its constant when editing a preset.
constexpr float guitarChord = 1.0f;
constexpr float guitarist = 1.0f;
// Tweed Crunch sets tweed and tweedOpenBack although both are 0: named outright, they hold even if
// the default of either parameter changes. Clean Amp Room leaves the amp voicing out and so
// follows the default.
constexpr float tweed = 0.0f, british = 1.0f, americanClean = 2.0f;
constexpr float tweedOpenBack = 0.0f, britishClosedBack = 1.0f, britishOffAxis = 2.0f, americanRoom = 3.0f;
// The numbers jump because just the patterns used by presets are named. A pattern inserted in the
// table before position 14 would make Travis Picking play its neighbour, with no error at build
// time, so this line has to move with the table.
constexpr float folkEighths = 1.0f, funkSixteenths = 5.0f, travisPicking = 14.0f;

// Entries are filled by position: name, category, description, settings. Their order is part of
// the behaviour, since hosts see it as program numbers: an entry inserted before Warm Neck would
// move that preset from index 1 to 2 and shift all that follow, while one added at the end moves
// none. The first entry keeps an empty settings list so that it stays the plain default state.
std::vector<FactoryPreset> makePresets()
{
    // Values are in each parameter's own range, not shares of 0 to 1: strumTime takes 80.0f,
    // output takes -6.0f and delayMix 0.25f. A normalised value put here would be read as a raw
    // one. The names and texts are string literals, so the bare pointers to them never dangle.
    return {
        { "Clean Bridge", "Clean", "The instrument as it starts: bridge pickup, every control open", {} },
        { "Warm Neck",
          "Clean",
          "Neck pickup with the tone rolled back a little, strings left to ring",
          { { id::pickup, neck }, { id::neckTone, 6.5f }, { id::autoSustain, on } } },
        { "Glassy Middle",
          "Clean",
          "Both pickups together, the bridge eased down for a hollow sparkle",
          { { id::pickup, both }, { id::bridgeVolume, 7.5f }, { id::neckTone, 8.0f }, { id::output, -4.0f } } },
        { "Capo 7 Sparkle",
          "Clean",
          "Capo at the seventh fret and both pickups: a bright, small-bodied chime",
          { { id::pickup, both }, { id::capo, 7.0f }, { id::bridgeTone, 9.0f }, { id::autoSustain, on } } },
        { "Tone Rolled Off",
          "Crunch",
          "Bridge pickup with its tone knob near the bottom: a thick, woolly bite",
          { { id::bridgeTone, 2.0f }, { id::output, 0.0f } } },
        { "Half-Step Blues",
          "Crunch",
          "Tuned down a half step, both pickups, vibrato on every note",
          { { id::pickup, both }, { id::tuning, halfStepDown }, { id::articulation, vibrato }, { id::neckTone, 7.0f } } },
        { "Pinch Squeal", "Lead", "Bridge pickup and pinch harmonics: every note squeals", { { id::articulation, pinchHarmonics }, { id::output, 0.0f } } },
        { "Singing Neck",
          "Lead",
          "Neck pickup, finger vibrato and long sustain for slow melodies",
          { { id::pickup, neck }, { id::articulation, vibrato }, { id::autoSustain, on }, { id::neckTone, 8.0f } } },
        { "Legato Runs",
          "Lead",
          "Both pickups and legato slides between the notes of a line",
          { { id::pickup, both }, { id::articulation, legatoSlide }, { id::bridgeTone, 8.5f } } },
        { "Strummed Chords",
          "Rhythm",
          "Strum mode with guitar voicings: hold a chord, play it with the strum keys",
          { { id::pickup, both }, { id::strum, on }, { id::voicing, guitarChord } } },
        { "Fast Strum",
          "Rhythm",
          "Quick, tight strokes on the bridge pickup, the chord as held",
          { { id::strum, on }, { id::strumTime, 8.0f }, { id::bridgeTone, 7.0f } } },
        { "Capo 2 Campfire",
          "Rhythm",
          "Capo at the second fret, guitar voicings and an easy stroke, ringing on",
          { { id::pickup, neck }, { id::capo, 2.0f }, { id::strum, on }, { id::voicing, guitarChord }, { id::strumTime, 35.0f }, { id::autoSustain, on } } },
        { "Slow Roll",
          "Rhythm",
          "The longest stroke on the neck pickup: chords unfold string by string",
          { { id::pickup, neck }, { id::strum, on }, { id::strumTime, 80.0f }, { id::neckTone, 5.0f }, { id::autoSustain, on } } },
        { "Drop D Chug",
          "Metal",
          "Drop D and palm-muted notes on the bridge pickup",
          { { id::tuning, dropD }, { id::articulation, palmMute }, { id::output, 2.0f } } },
        { "Drop C# Riff",
          "Metal",
          "Drop C#, palm mute, the tone just off full for low riffs",
          { { id::tuning, dropCSharp }, { id::articulation, palmMute }, { id::bridgeTone, 6.0f }, { id::output, 3.0f } } },
        { "Dead-Note Rake", "Metal", "Fretting hand laid on the strings: percussive dead notes", { { id::articulation, deadNote }, { id::output, 4.0f } } },
        { "Open G Slide",
          "Slide/Open tunings",
          "Open G with every note sliding up into pitch, left to ring",
          { { id::tuning, openG }, { id::articulation, slideUp }, { id::autoSustain, on } } },
        { "Open G Falls",
          "Slide/Open tunings",
          "Open G, neck pickup, notes falling away after they sound",
          { { id::tuning, openG }, { id::pickup, neck }, { id::articulation, slideDown } } },
        { "Open D Drone",
          "Slide/Open tunings",
          "Open D on both pickups, strummed as held, ringing on",
          { { id::tuning, openD }, { id::pickup, both }, { id::strum, on }, { id::strumTime, 45.0f }, { id::autoSustain, on } } },
        { "DADGAD Folk",
          "Slide/Open tunings",
          "DADGAD on the neck pickup, tone softened, strings ringing",
          { { id::tuning, dadgad }, { id::pickup, neck }, { id::neckTone, 6.0f }, { id::autoSustain, on } } },
        { "Jazz Box",
          "Jazz",
          "Neck pickup, tone rolled well back: round and dark",
          { { id::pickup, neck }, { id::neckTone, 2.5f }, { id::neckVolume, 8.5f }, { id::output, 0.0f } } },
        { "Comping Chords",
          "Jazz",
          "Guitar voicings strummed gently on a dark neck pickup",
          { { id::pickup, neck }, { id::neckTone, 4.0f }, { id::strum, on }, { id::voicing, guitarChord }, { id::strumTime, 50.0f } } },
        { "Chord Melody",
          "Jazz",
          "Both pickups half open, notes ringing into each other",
          { { id::pickup, both }, { id::bridgeTone, 5.0f }, { id::neckTone, 5.0f }, { id::autoSustain, on } } },
        { "Harmonic Bells",
          "Ambient",
          "Natural harmonics on the neck pickup, left to ring like bells",
          { { id::pickup, neck }, { id::articulation, naturalHarmonics }, { id::autoSustain, on } } },
        { "Dark Swell",
          "Ambient",
          "Neck pickup nearly closed, the slowest strum, everything ringing",
          { { id::pickup, neck }, { id::neckTone, 1.0f }, { id::strum, on }, { id::strumTime, 80.0f }, { id::autoSustain, on }, { id::output, 2.0f } } },
        { "High Capo Shimmer",
          "Ambient",
          "Capo at the twelfth fret, natural harmonics, both pickups: a glassy haze",
          { { id::pickup, both }, { id::capo, 12.0f }, { id::articulation, naturalHarmonics }, { id::autoSustain, on }, { id::output, -6.0f } } },
        { "Clean Amp Room",
          "Clean",
          "Through the clean amp and its 2x12 in a small room",
          { { id::rig, on }, { id::pickup, both }, { id::cabinet, americanRoom } } },
        { "Hand In Position",
          "Clean",
          "Guitarist placement: melodies stay in one hand position, through the clean amp",
          { { id::placement, guitarist }, { id::pickup, neck }, { id::rig, on }, { id::autoSustain, on } } },
        { "Tweed Crunch",
          "Crunch",
          "Bridge pickup into the tweed amp turned up until it breaks up",
          { { id::rig, on },
            { id::ampVoicing, tweed },
            { id::ampGain, 7.0f },
            { id::ampTreble, 6.5f },
            { id::ampMaster, 4.0f },
            { id::cabinet, tweedOpenBack } } },
        { "British Stack",
          "Metal",
          "Drive pedal into the British amp and a closed 4x12, tuned to drop D",
          { { id::rig, on },
            { id::tuning, dropD },
            { id::driveOn, on },
            { id::drive, 6.0f },
            { id::ampVoicing, british },
            { id::ampGain, 8.0f },
            { id::ampMaster, 3.5f },
            { id::cabinet, britishClosedBack },
            { id::reverbOn, 0.0f } } },
        { "Lead With Echo",
          "Lead",
          "Neck pickup and vibrato through the British amp, with a dotted echo",
          { { id::rig, on },
            { id::pickup, neck },
            { id::articulation, vibrato },
            { id::ampVoicing, british },
            { id::ampGain, 6.5f },
            { id::ampMaster, 3.5f },
            { id::cabinet, britishOffAxis },
            { id::delayOn, on },
            { id::delayMix, 0.25f } } },
        { "Folk Pattern",
          "Rhythm",
          "Hold a chord: it is strummed in folk eighths in time with the song",
          { { id::strum, on }, { id::voicing, guitarChord }, { id::strumPattern, folkEighths }, { id::rig, on } } },
        { "Funk Chops",
          "Rhythm",
          "Sixteenth-note funk with muted chops, both pickups through the clean amp",
          { { id::strum, on }, { id::strumPattern, funkSixteenths }, { id::pickup, both }, { id::rig, on }, { id::ampTreble, 7.5f } } },
        { "Travis Picking",
          "Jazz",
          "Hold a chord and the thumb alternates the bass under the melody strings",
          { { id::strum, on }, { id::voicing, guitarChord }, { id::strumPattern, travisPicking }, { id::pickup, neck }, { id::rig, on } } },
        { "Ambient Wash",
          "Ambient",
          "Neck pickup into long echoes and a large room",
          { { id::rig, on },
            { id::pickup, neck },
            { id::autoSustain, on },
            { id::delayOn, on },
            { id::delayFeedback, 0.55f },
            { id::delayMix, 0.35f },
            { id::reverbSize, 0.85f },
            { id::reverbMix, 0.4f } } },
    };
}

// Compares byte by byte, so it folds case for plain ASCII names and follows the C locale for
// anything else.
bool sameIgnoringCase (std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one. It also rules out prefixes: "open g" (6 characters) does not find "Open G
    // Slide" (12), while "open g slide" does. The casts to unsigned char are needed because
    // std::tolower is undefined for negative values, which bytes above 127 become where char is
    // signed.
    return a.size() == b.size() &&
           std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return std::tolower ((unsigned char)x) == std::tolower ((unsigned char)y); });
}
} // namespace

const std::vector<FactoryPreset>& factoryPresets()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together. That first call allocates the whole list, so it should not fall on the
    // audio thread; later calls just return the reference.
    static const std::vector<FactoryPreset> presets = makePresets();
    return presets;
}

// The result points into the shared list: the caller must not delete it and must check for
// nullptr. An empty name finds nothing, as no preset has one.
const FactoryPreset* findFactoryPreset (std::string_view name)
{
    const auto& presets = factoryPresets();
    // The search runs in list order, so if two presets shared a name, the earlier would be found
    // and the later could not be reached by name.
    const auto found = std::find_if (presets.begin(), presets.end(), [name] (const FactoryPreset& preset) { return sameIgnoringCase (preset.name, name); });
    // The end test has to come before the dereference, which turns the iterator into a plain
    // pointer.
    return found != presets.end() ? &*found : nullptr;
}
} // namespace dunmere
