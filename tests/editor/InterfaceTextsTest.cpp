/*
 * Checks the fixed wording the editor shows for pickups, pick scrapes, articulations, strum keys,
 * tunings, MIDI input modes and the capo. In the keyed groups the note comes from a description
 * and the wording from textsOf, two separate look-ups, so the loops catch the two drifting apart.
 * Tunings and input modes have no key here, and their tooltips only have to be filled.
 */
#include "editor/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace dunmere
{
namespace
{
bool filled (const char* text) { return text != nullptr && text[0] != '\0'; }

// The tooltip is expanded for the note first and then searched for that note's name, so a text
// with nowhere to put the name fails.
bool namesItsKey (const char* tooltip, int note) { return withKeyName (tooltip, note).find (keyName (note)) != std::string::npos; }

// Every entry has every text a reader shows, and a key's tooltip names the key.
TEST (InterfaceTexts, EveryEntryHasItsTexts)
{
    for (const auto pickup : { Pickup::bridge, Pickup::both, Pickup::neck })
    {
        const auto note = describe (pickup).keyswitchNote;
        EXPECT_TRUE (filled (textsOf (pickup).statusLabel) && filled (textsOf (pickup).keyLabel)) << note;
        EXPECT_TRUE (namesItsKey (textsOf (pickup).keyTooltip, note)) << textsOf (pickup).keyTooltip;
    }

    for (const auto kind : { PickScrapeKind::shortScrape, PickScrapeKind::longScrape })
    {
        const auto note = describe (kind).keyswitchNote;
        EXPECT_TRUE (filled (textsOf (kind).keyLabel) && filled (textsOf (kind).settingsLabel)) << note;
        EXPECT_TRUE (namesItsKey (textsOf (kind).keyTooltip, note)) << textsOf (kind).keyTooltip;
    }

    for (int i = 0; i < Articulation::count; ++i)
    {
        const auto& articulation = describe ((Articulation::Index)i);
        const auto& texts = textsOf ((Articulation::Index)i);
        EXPECT_TRUE (filled (texts.statusLabel) && filled (texts.gridLabel) && filled (texts.keyLabel)) << articulation.keyswitchNote;
        EXPECT_TRUE (namesItsKey (texts.keyTooltip, articulation.keyswitchNote)) << texts.keyTooltip;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means "begins with"; a name found later in the tooltip gives npos and fails.
        EXPECT_EQ (std::string (texts.keyTooltip).rfind (articulation.name, 0), 0u) << "a tooltip starts with its articulation's name";
    }

    for (const auto& key : strumKeyDescriptions)
    {
        EXPECT_TRUE (filled (textsOf (key).keyLabel)) << key.note;
        EXPECT_EQ (std::string (textsOf (key).keyTooltip).rfind (std::string (key.name) + " - ", 0), 0u) << "a tooltip starts with its key's name";
        EXPECT_TRUE (namesItsKey (textsOf (key).keyTooltip, key.note)) << textsOf (key).keyTooltip;
    }

    for (const auto* tooltip : tuningTooltips)
        EXPECT_TRUE (filled (tooltip));
    for (const auto* tooltip : midiInputModeTooltips)
        EXPECT_TRUE (filled (tooltip));
}

// The box names the frets as the parameter counts them, only its first choice in its own words.
TEST (InterfaceTexts, CapoChoicesCountFretsFromNoCapo)
{
    EXPECT_EQ (capoChoiceLabel (0), "No capo");
    EXPECT_EQ (capoChoiceLabel (1), "Fret 1");
    // Ties the highest choice to the constant, so a change to the capo's range has to be made here
    // too.
    EXPECT_EQ (capoChoiceLabel (highestCapoFret), "Fret 12");
}
} // namespace
} // namespace dunmere
