// The right-click menu of the editor's controls: every control attached to a
// parameter takes part, and its items learn, forget and set the standard map
// of the processor's MIDI map.
#include "EditorTestSupport.h"
#include "processor/MidiMap.h"
#include "processor/ParameterTable.h"

#include <set>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

int rowOf (const char* id) { return (int)(findParameterRow (id) - parameterTable().data()); }

void collectTagged (juce::Component& root, std::set<juce::String>& into)
{
    for (auto* child : root.getChildren())
    {
        if (const auto id = MidiLearnMenu::parameterIdOf (*child); id.isNotEmpty())
            into.insert (id);
        collectTagged (*child, into);
    }
}

struct MidiLearnMenuFixture : EditorFixture
{
    MidiMap& map() { return processor.midiMap(); }
    MidiLearnMenu& menu() { return editor->midiLearnMenu(); }

    void sendController (int controller, int value)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor.processBlock (buffer, midi);
    }
};
} // namespace

TEST_F (MidiLearnMenuFixture, EveryAttachedControlCarriesItsParameterId)
{
    std::set<juce::String> tagged;
    collectTagged (*editor, tagged);

    std::vector<const char*> expected { ParameterIds::bridgeVolume,     ParameterIds::bridgeTone, ParameterIds::neckVolume,   ParameterIds::neckTone,
                                        ParameterIds::midiMode,         ParameterIds::tuning,     ParameterIds::capo,         ParameterIds::strum,
                                        ParameterIds::voicing,          ParameterIds::strumTime,  ParameterIds::strumPattern, ParameterIds::strumPatternSpeed,
                                        ParameterIds::strumChordChange, ParameterIds::strumSwing, ParameterIds::output,       ParameterIds::autoSustain,
                                        ParameterIds::pitchBendRange };
    for (const auto* id : ParameterIds::rigControls)
        expected.push_back (id);
    for (const auto* id : expected)
        EXPECT_EQ (tagged.count (id), 1u) << id;
    // Nothing carries an id the parameter table does not have.
    for (const auto& id : tagged)
        EXPECT_NE (findParameterRow (id.toStdString()), nullptr) << id;
}

TEST_F (MidiLearnMenuFixture, LearnMapsTheNextControllerAndForgetUnmapsIt)
{
    const auto bridgeTone = rowOf (ParameterIds::bridgeTone);
    EXPECT_EQ (menu().mappingText (ParameterIds::bridgeTone), "Not mapped");

    ASSERT_TRUE (menu().choose (ParameterIds::bridgeTone, MidiLearnMenu::Item::learn));
    EXPECT_EQ (map().learningParameter(), bridgeTone);
    sendController (20, 100);

    ASSERT_TRUE (map().mappingOf (20).has_value());
    EXPECT_EQ (map().mappingOf (20)->parameterIndex, bridgeTone);
    EXPECT_EQ (map().mappingFor (bridgeTone)->controller, 20);
    EXPECT_EQ (menu().mappingText (ParameterIds::bridgeTone), "CC 20");
    EXPECT_EQ (map().learningParameter(), -1);

    ASSERT_TRUE (menu().choose (ParameterIds::bridgeTone, MidiLearnMenu::Item::forget));
    EXPECT_FALSE (map().mappingOf (20).has_value());
    EXPECT_FALSE (map().mappingFor (bridgeTone).has_value());
    EXPECT_EQ (menu().mappingText (ParameterIds::bridgeTone), "Not mapped");
}

TEST_F (MidiLearnMenuFixture, StandardMapSetsModulationExpressionAndSustain)
{
    ASSERT_TRUE (menu().choose (ParameterIds::neckTone, MidiLearnMenu::Item::standardMap));
    EXPECT_EQ (map().mappingOf (1)->parameterIndex, MidiMap::fingerVibrato);
    EXPECT_EQ (map().mappingOf (11)->parameterIndex, MidiMap::expression);
    EXPECT_EQ (map().mappingOf (64)->parameterIndex, rowOf (ParameterIds::autoSustain));
}

TEST_F (MidiLearnMenuFixture, UnknownParameterIsRefusedAndChangesNothing)
{
    EXPECT_FALSE (menu().choose ("no_such_parameter", MidiLearnMenu::Item::learn));
    EXPECT_FALSE (menu().choose ("no_such_parameter", MidiLearnMenu::Item::standardMap));
    EXPECT_EQ (map().learningParameter(), -1);
    EXPECT_TRUE (map().isEmpty());
    EXPECT_EQ (menu().mappingText ("no_such_parameter"), "Not mapped");
}
} // namespace dunmere
