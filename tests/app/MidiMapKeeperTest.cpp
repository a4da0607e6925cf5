// The standalone's MIDI map across sessions, through the real file in a
// scratch XDG_DATA_HOME: each "session" is a processor whose state has been
// restored, with the keeper the standalone makes for it.
#include "app/MidiMapKeeper.h"
#include "processor/MidiMap.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchDataHome.h"

#include <gtest/gtest.h>

namespace dunmere
{
namespace
{
// The subtraction gives an index only for a pointer into the table, so id must name a parameter
// that has a row there.
int rowOf (const char* id) { return (int)(findParameterRow (id) - parameterTable().data()); }

// Installs itself as JUCE's one global logger for as long as it lives. It must be constructed
// before the object whose messages it is to catch, and the destructor clears the pointer so that
// nothing logs to a dead object.
struct LogRecorder : juce::Logger
{
    LogRecorder() { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// Learning takes two steps: learn names the row that is waiting, and the controller event rendered
// in the next block completes the mapping. The render runs on the calling thread, so the mapping
// is there on return.
void learnOnTheAudioThread (ProcessorHarness& session, const char* parameterId, int controller)
{
    session.processor->midiMap().learn (rowOf (parameterId));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 64), 0);
    session.render (midi, 64);
}

} // namespace

TEST (MidiMapKeeper, ALearnedControllerIsWrittenByTheTimerAndTheNextSessionStartsWithIt)
{
    ScratchDataHome home;
    // Asked for only after the scratch home exists, so that the path lies inside it.
    const auto file = MidiMapFile::defaultFile();
    {
        ProcessorHarness session;
        MidiMapKeeper keeper (session.processor->midiMap(), MidiMapFile (file));
        EXPECT_FALSE (file.exists()) << "nothing changed, nothing written";

        learnOnTheAudioThread (session, ParameterIds::bridgeTone, 20);
        // JUCE timers fire only while the message loop runs. Three intervals leave room for a late
        // tick.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * MidiMapKeeper::lookIntervalMs);
        EXPECT_TRUE (file.existsAsFile()) << "the timer did not notice the learned controller";
    }

    // A state without a map (a fresh standalone, or one saved before learning) gets the file's.
    ProcessorHarness next;
    // Constructing the keeper is what loads the file, so the mapping can be checked straight away.
    MidiMapKeeper keeper (next.processor->midiMap(), MidiMapFile (file));
    ASSERT_TRUE (next.processor->midiMap().mappingOf (20).has_value());
    EXPECT_EQ (next.processor->midiMap().mappingOf (20)->parameterIndex, rowOf (ParameterIds::bridgeTone));
}

TEST (MidiMapKeeper, AStateThatBringsAMapKeepsItAndTheLastChangeIsWrittenAtTheEnd)
{
    ScratchDataHome home;
    const auto file = MidiMapFile::defaultFile();
    {
        MidiMap onDisk;
        onDisk.assign (20, rowOf (ParameterIds::bridgeTone));
        ASSERT_TRUE (MidiMapFile (file).write (onDisk).wasOk());
    }

    ProcessorHarness session;
    // Set before the keeper exists: it finds a map that is not empty and leaves controller 20 in
    // the file unread.
    session.processor->midiMap().assign (30, rowOf (ParameterIds::neckTone)); // as the restored state set it
    {
        MidiMapKeeper keeper (session.processor->midiMap(), MidiMapFile (file));
        EXPECT_FALSE (session.processor->midiMap().mappingOf (20).has_value()) << "the file won over the state";
        EXPECT_EQ (session.processor->midiMap().mappingOf (30)->parameterIndex, rowOf (ParameterIds::neckTone));
        // No message loop runs after this, so the write has to come from the keeper's destructor
        // at the end of the block.
        session.processor->midiMap().forget (rowOf (ParameterIds::neckTone)); // just before quitting
    }

    MidiMap read;
    ASSERT_TRUE (MidiMapFile (file).readInto (read).wasOk());
    // An emptied map has to replace the file too, otherwise controller 20 would still be read back
    // here.
    EXPECT_TRUE (read.isEmpty()) << read.toTree().toXmlString();
}

TEST (MidiMapKeeper, ABadFileIsReportedInTheLogAndIgnored)
{
    ScratchDataHome home;
    const auto file = MidiMapFile::defaultFile();
    file.getParentDirectory().createDirectory();
    // The element is never closed, so this does not parse as XML.
    ASSERT_TRUE (file.replaceWithText ("<MidiMap><Controller number=\"20\""));

    LogRecorder log;
    ProcessorHarness session;
    MidiMapKeeper keeper (session.processor->midiMap(), MidiMapFile (file));
    EXPECT_TRUE (session.processor->midiMap().isEmpty());
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines[0].startsWith ("MIDI map file ignored: " + file.getFullPathName())) << log.lines[0];

    // Learning afterwards replaces the bad file with a good one.
    learnOnTheAudioThread (session, ParameterIds::output, 21);
    // Writes at once, with no need to run the message loop for the timer.
    keeper.writeIfChanged();
    MidiMap read;
    ASSERT_TRUE (MidiMapFile (file).readInto (read).wasOk());
    EXPECT_EQ (read.mappingOf (21)->parameterIndex, rowOf (ParameterIds::output));
}
} // namespace dunmere
