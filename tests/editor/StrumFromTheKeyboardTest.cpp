// Strumming from the on-screen keyboard: Hold builds a chord from clicks, the
// keyboard reaches the high strum keys, and the computer keys shift by octaves.
#include "BareXServer.h"
#include "EditorTestSupport.h"
#include "engine/Vocabulary.h"

#include <initializer_list>

namespace dunmere
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Note 16 lies in the gap between the keyswitches 14 and 18, so a click on it strums and does not
// choose a sound.
constexpr int strumDownKey = 16;

// Puts the editor itself on the desktop and lets the tests click keys, then listen to what the
// processor renders. The editor may already be gone, or still off the desktop, when a test ends.
struct StrumFromTheKeyboard : EditorFixture
{
    KeyboardHost& host() { return editor->keyboardHost(); }

    // The skip returns from here before the editor reaches the desktop or the processor is
    // prepared, yet TearDown still runs, so it has to cope with both states.
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";
        // On the desktop, as in a host window: only then does the keyboard find keys under the mouse.
        tolerateXErrorsLikeAJuceApplication();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        // prepareToPlay does not itself store the rate and block size that getSampleRate() and
        // getBlockSize() report, so they are set first.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // The null check serves the test that destroys the editor itself, the desktop check a test
    // skipped for want of a display.
    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    // Presses and releases a key by calling the handlers directly. The point is near the key's
    // lower end, where the shorter black keys do not cover a white one. The release comes at once,
    // so a note that stays down afterwards is down because of Hold.
    void click (int note)
    {
        auto& keys = host().keyboard();
        const auto area = keys.getRectangleForKey (note);
        const auto at = juce::Point<float> (area.getCentreX(), area.getY() + area.getHeight() * 0.9f);
        keys.mouseDown (mouseEventAt (keys, at));
        keys.mouseUp (mouseEventAt (keys, at));
    }

    // The loudest sample of the next quarter second.
    float peakOfNextQuarterSecond()
    {
        float peak = 0.0f;
        juce::AudioBuffer<float> buffer (2, blockSize);
        // 12000 samples hold 23 whole blocks of 512, which is 11776 samples or about 245 ms. Each
        // call carries on where the last one stopped, so two calls in a row hear successive
        // stretches of sound.
        for (int block = 0; block < (int)(sampleRate / 4) / blockSize; ++block)
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
        }
        return peak;
    }
};
} // namespace

TEST_F (StrumFromTheKeyboard, HoldBuildsAChordFromClicksThatTheStrumKeyStrums)
{
    setRaw (ParameterIds::strum, 1.0f);
    // The synchronous notification runs the button's listeners before this call returns, so the
    // next line can already check the state.
    host().holdButton().setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (host().keyboard().isHolding());

    for (const auto note : { 48, 52, 55 }) // C-E-G
        click (note);
    // Rendering comes first on purpose: the chord is read after 23 blocks in which the processor
    // can take up the clicks.
    EXPECT_LT (peakOfNextQuarterSecond(), 1.0e-4f) << "in strum mode a held chord waits for its stroke";
    EXPECT_NE (processor.performance().chordShown(), Chord::packedNoChord) << "the clicked notes make a chord";

    click (strumDownKey);
    // The threshold is a hundred times the one for silence above, so leftover noise cannot pass
    // for a stroke.
    EXPECT_GT (peakOfNextQuarterSecond(), 1.0e-2f) << "the strum key strums the held chord";

    host().holdButton().setToggleState (false, juce::sendNotificationSync);
    // All 128 notes are checked, so the strum key has to be up as well as the three chord notes.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (processor.keyboardState.isNoteOn (1, note)) << note;
}

TEST_F (StrumFromTheKeyboard, ClosingTheEditorLetsGoOfTheKeysHoldKeptDown)
{
    host().holdButton().setToggleState (true, juce::sendNotificationSync);
    for (const auto note : { 48, 52, 55 })
        click (note);
    // Without this check the loop below would also pass if Hold had kept nothing down.
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 52));
    // The editor leaves the desktop before it is destroyed. The processor and its keyboardState
    // outlive it, so they can still be asked which notes are on.
    editor->removeFromDesktop();
    editor.reset();
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (processor.keyboardState.isNoteOn (1, note)) << note;
}

TEST_F (StrumFromTheKeyboard, KeyboardReachesTheHighStrumKeysOnlyWhenTheyAreChosen)
{
    auto& keys = host().keyboard();
    // Taken before the range changes, to show further down that the extra keys fit into the same
    // bounds and do not widen the keyboard.
    const auto defaultKeyboard = boundsInEditor (*editor, keys);
    // The timer is called by hand, so the test need not wait for it or run the message loop.
    editor->timerCallback();
    EXPECT_EQ (keys.getRangeEnd(), 88);

    setRaw (ParameterIds::strumKeys, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    editor->timerCallback();
    EXPECT_EQ (keys.getRangeEnd(), 95);
    EXPECT_EQ (keys.getRangeStart(), lowestKeyswitchNote);
    EXPECT_EQ (boundsInEditor (*editor, keys), defaultKeyboard);

    // Hold and the computer keys' octave sit right of the last key, over no key.
    const auto lastKey = keys.getRectangleForKey (95);
    // The list's type is spelled out because the two addresses may point to different classes,
    // from which no common type could be deduced.
    for (auto* side : std::initializer_list<juce::Component*> { &host().holdButton(), &host().computerKeysLabel() })
    {
        EXPECT_GE ((float)side->getX(), lastKey.getRight()) << side->getName();
        EXPECT_TRUE (host().getLocalBounds().contains (side->getBounds()));
    }

    {
        // For a person to look at: the high strum keys, Hold and the computer keys' octave.
        setRaw (ParameterIds::strum, 1.0f);
        processor.processBlock (buffer, midi);
        editor->timerCallback();
        const auto shot = editor->createComponentSnapshot (host().getBounds().withLeft (host().getRight() - 360));
        const auto folder = juce::File (DUNMERE_ARTEFACTS_DIR).getChildFile ("editor");
        folder.createDirectory();
        auto out = folder.getChildFile ("keyboard-high-strum-keys-and-hold.png").createOutputStream();
        ASSERT_NE (out, nullptr);
        // A JUCE file stream opens at the end of an existing file. Going back to the start and
        // truncating replaces the picture of an earlier run.
        out->setPosition (0);
        out->truncate();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, *out));
    }

    // The way back matters too: the range has to shrink to 88 again, not just grow.
    setRaw (ParameterIds::strumKeys, 0.0f);
    processor.processBlock (buffer, midi);
    editor->timerCallback();
    EXPECT_EQ (keys.getRangeEnd(), 88);
}

TEST_F (StrumFromTheKeyboard, ComputerKeysShiftByOctavesIntoTheChordRange)
{
    auto& keys = host().keyboard();
    EXPECT_EQ (keys.lowestKeyPressNote(), 72) << "the framework's own octave by default";
    EXPECT_TRUE (host().computerKeysLabel().getTooltip().contains ("Z and X"));

    struct Press
    {
        juce::juce_wchar key;
        int lowestNote;
    };
    // Down to the chord range's bottom (33) and back up; the ends hold.
    const Press presses[] { { 'z', 60 }, { 'z', 48 }, { 'Z', 36 }, { 'z', 24 }, { 'x', 36 }, { 'x', 48 } };
    // Each press moves the keys by 12 notes: from 72 down through 60, 48 and 36 to 24, whose
    // octave holds note 33, then up again to 48. The capital Z shows that the letter's case does
    // not matter.
    for (const auto& press : presses)
    {
        EXPECT_TRUE (keys.keyPressed (juce::KeyPress (press.key, 0, press.key)));
        EXPECT_EQ (keys.lowestKeyPressNote(), press.lowestNote) << (char)press.key;
        EXPECT_TRUE (
            host().computerKeysLabel().getTooltip().contains (juce::MidiMessage::getMidiNoteName (press.lowestNote, true, true, keyswitchOctaveForMiddleC)));
    }
    // Octaves out of range are clamped, not refused: three above the highest gives the highest,
    // and -4 gives the lowest. Even at the top, the last computer key stays within MIDI's 127.
    keys.setKeyPressOctave (toberin::ToberinKeyboard::highestKeyPressOctave + 3);
    EXPECT_EQ (keys.keyPressOctave(), toberin::ToberinKeyboard::highestKeyPressOctave);
    EXPECT_LE (keys.highestKeyPressNote(), 127);
    keys.setKeyPressOctave (-4);
    EXPECT_EQ (keys.keyPressOctave(), toberin::ToberinKeyboard::lowestKeyPressOctave);

    // With a modifier Z is left to the host and the framework, not taken as a shift.
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z'))) << "with a modifier it is not a shift";
}
} // namespace dunmere
