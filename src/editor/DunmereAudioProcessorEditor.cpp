/*
 * Puts the editor's window together and keeps it in step with the processor. The constructor wires
 * the callbacks, stacks the panels and sets the size, which lays everything out through resized().
 * After that a timer on the message thread drives the display: each tick reads the processor's
 * live values, compares them with the ones last shown and repaints on a difference. The settings
 * panel, the fretboard view and the amp page exclude one another, and their toggle methods keep
 * that rule.
 */
#include "DunmereAudioProcessorEditor.h"

#include <BinaryData.h>

#include "processor/DunmereAudioProcessor.h"

namespace dunmere
{
namespace
{
constexpr int defaultWidth = 1100;
constexpr int defaultHeight = 1000;
constexpr int minimumWidth = 825;
constexpr int minimumHeight = 750;
constexpr int maximumWidth = 1540;
constexpr int maximumHeight = 1400;
// The default, minimum and maximum sizes all have this ratio (1100 / 1000, 825 / 750, 1540 /
// 1400), so the fixed aspect never conflicts with the limits.
constexpr double widthToHeightRatio = 1.1;

// About 60 ticks a second.
constexpr int pollIntervalMs = 16;
constexpr int tooltipDelayMs = 320;
} // namespace

// The clip light starts from the processor's present count, so blocks that went over before the
// editor opened do not light it.
DunmereAudioProcessorEditor::DunmereAudioProcessorEditor (DunmereAudioProcessor& owner) :
    juce::AudioProcessorEditor (owner),
    audioProcessor (owner),
    picture (owner),
    knobs (owner.parameters, look),
    setup (owner.parameters),
    strum (owner.parameters),
    settings (owner.parameters, owner.liveParameters()),
    fretboard (owner),
    status (owner.liveParameters()),
    amp (owner.parameters),
    keyboard (owner.keyboardState),
    tooltips (this, tooltipDelayMs),
    clip (owner.blocksOverFullScaleSoFar()),
    learnMenu (owner.midiMap()),
    undoKeys (owner.undoSteps())
{
    setLookAndFeel (&look);

    setup.onChange = [this] { picture.repaint(); };
    settings.onArticulationChosen = [this] (int articulation)
    {
        audioProcessor.selectArticulation (articulation);
        repaint();
    };
    settingsGear.setIcon (Theme::decodePicture (BinaryData::settings_icon_png, BinaryData::settings_icon_pngSize));
    settingsGear.onClick = [this] { toggleSettings(); };
    fretboardToggle.onClick = [this] { toggleFretboard(); };
    ampPageButton.setTooltip ("The amp rig: drive pedal, amp, cabinet, delay and reverb");
    ampPageButton.setColour (juce::TextButton::buttonColourId, Theme::controlFill);
    ampPageButton.setColour (juce::TextButton::textColourOffId, Theme::controlMark);
    ampPageButton.onClick = [this] { toggleAmpPage(); };
    amp.impulseResponseButton().onClick = [this] { chooseImpulseResponseFile(); };

    // Later panels lie over earlier ones; the settings panel shows only while open.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &picture, &panel, &knobs, &setup, &strum, &settings, &fretboard, &status, &settingsGear, &fretboardToggle, &keyboard, &presetBar })
        addAndMakeVisible (child);
    settings.setVisible (false);
    fretboard.setVisible (false);
    // The amp page lies over the picture and the panels, under the buttons.
    addChildComponent (amp);
    // Added last, the page would lie on top of everything. This moves it just below the status
    // bar, above the panels and the fretboard, with the buttons, keyboard and preset bar still
    // over it.
    amp.toBehind (&status);
    // Added after the page was moved down, so the button that closes the page stays on top of it.
    addAndMakeVisible (ampPageButton);
    learnMenu.listenToControlsIn (*this);
    undoKeys.listenOn (*this);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (widthToHeightRatio);
    // Calls resized() at once, so it comes after the children have been added and the limits set.
    setSize (defaultWidth, defaultHeight);

    startTimer (pollIntervalMs);
}

// JUCE requires that no component still uses a look-and-feel when it is destroyed, and look is a
// member of this editor.
DunmereAudioProcessorEditor::~DunmereAudioProcessorEditor() { setLookAndFeel (nullptr); }

void DunmereAudioProcessorEditor::resized()
{
    // The scale comes from the width alone; the fixed aspect ratio makes the height follow.
    const auto window = DesignScale::forWindowWidth (getWidth());
    const auto W = getWidth();

    // The picture, the status bar under it and the keyboard below, which keeps at least one pixel.
    const auto pictureHeight = window.pixels (710);
    // At 1100 by 1000 the picture takes 710 pixels and the status bar 25, so the keyboard starts
    // at 735 and gets the remaining 265.
    const auto keyboardTop = pictureHeight + window.pixels (25);
    picture.setBounds (0, 0, W, pictureHeight);
    status.place (window, { 0, pictureHeight, W, window.pixels (25) });
    keyboard.place (window, { 0, keyboardTop, W, juce::jmax (1, getHeight() - keyboardTop) });

    panel.place (window);
    knobs.place (window);
    setup.place (window);
    strum.place (window);
    settings.place (window);
    fretboard.place (window);
    // The top buttons are placed from the right edge inwards, each from its neighbour. At a width
    // of 1100 the gear is at 1030, the fretboard button at 966 and the amp button at 910.
    settingsGear.setBounds (W - window.pixels (18) - window.pixels (52), window.pixels (18), window.pixels (52), window.pixels (52));
    presetBar.setBounds (
        window.pixels (380), window.pixels (24), window.pixels (440), window.pixels (32)); // the free strip between the title and the guitar's head
    fretboardToggle.setBounds (settingsGear.getX() - window.pixels (12) - window.pixels (52), window.pixels (18), window.pixels (52), window.pixels (52));
    amp.place (window);
    // Left of the fretboard button, in the gap between it and the guitar's neck.
    ampPageButton.setBounds (fretboardToggle.getX() - window.pixels (4) - window.pixels (52), window.pixels (28), window.pixels (52), window.pixels (32));
}

void DunmereAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    // The top-level component changes when the editor is put into a window. A component without a
    // parent is its own top level, so there is one to listen on in either case.
    undoKeys.listenOn (*getTopLevelComponent());
}

void DunmereAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (Theme::windowFill); }

void DunmereAudioProcessorEditor::timerCallback()
{
    settingsGear.advanceSpin();
    pollProcessorState();
    // Asked at each tick because the processor's note or path can change without the editor's
    // doing; the panel ignores a text it already shows.
    showImpulseResponse();
    picture.pollFingering();
    fretboard.poll();
}

// Keyswitches change the live values on the audio thread; this is how they reach the screen.
void DunmereAudioProcessorEditor::pollProcessorState()
{
    const auto& live = audioProcessor.liveParameters();
    const auto pickup = live.pickup();
    const auto articulation = live.articulation();
    const auto sustain = live.autoSustain();
    const auto strumOn = audioProcessor.isStrumOn();
    // With strumming off the chord is held at the "no chord" value, so chord changes nobody sees
    // cause no repaint.
    const auto chord = strumOn ? audioProcessor.performance().chordShown() : Chord::packedNoChord;
    const auto strumKeys = live.now().strumKeys;
    // Passed on at every tick, outside the comparison below, which does not look at the pattern
    // step.
    strum.showStrumState (strumOn, audioProcessor.performance().patternStepShown());

    // follow() is true only when the light goes on or out, so the status bar is not told at every
    // tick.
    if (clip.follow (audioProcessor.blocksOverFullScaleSoFar(), juce::Time::getMillisecondCounterHiRes()))
        status.showClip (clip.lit());

    // The last values are stored together and everything that depends on them is refreshed
    // together, so one difference is enough.
    if (pickup != lastPickup || articulation != lastArticulation || sustain != lastAutoSustain || strumOn != lastStrumOn || chord != lastChord ||
        strumKeys != lastStrumKeys)
    {
        lastPickup = pickup;
        lastArticulation = articulation;
        lastAutoSustain = sustain;
        lastStrumOn = strumOn;
        lastChord = chord;
        lastStrumKeys = strumKeys;
        status.showStrum (strumOn, chord);
        keyboard.showStrumKeys (strumOn, strumKeys);
        repaint();
    }
}

// The knobs stay usable while the panel is open: the two never overlap.
// The settings panel, the fretboard view and the amp page share the picture:
// one at a time.
void DunmereAudioProcessorEditor::toggleSettings()
{
    settings.setVisible (!settings.isVisible());
    // Closed in both directions of the toggle. The button's state is set without a notification
    // because only its look has to follow.
    fretboard.setVisible (false);
    fretboardToggle.setToggleState (false, juce::dontSendNotification);
    amp.setVisible (false);
    repaint();
}

void DunmereAudioProcessorEditor::toggleFretboard()
{
    const auto show = !fretboard.isVisible();
    fretboard.setVisible (show);
    fretboardToggle.setToggleState (show, juce::dontSendNotification);
    // Hiding the fretboard leaves the other two alone: opening either of them has already closed
    // it.
    if (show)
    {
        settings.setVisible (false);
        amp.setVisible (false);
        // Brings the view up to date now instead of at the next tick.
        fretboard.poll();
    }
    repaint();
}

void DunmereAudioProcessorEditor::showImpulseResponse()
{
    const auto note = audioProcessor.cabinetNote();
    const auto path = audioProcessor.userImpulseResponsePath();
    // The first that applies wins: the refusal of the last chosen file, the processor's note, the
    // file's name, the path as it stands. juce::File expects an absolute path, so any other text
    // is shown unchanged.
    amp.showImpulseResponse (impulseResponseRefusal.isNotEmpty() ? impulseResponseRefusal
                             : note.isNotEmpty()                 ? note
                             : juce::File::isAbsolutePath (path) ? juce::File (path).getFileName()
                                                                 : path);
}

// The chosen file is read on the message thread; a refusal is shown in its place.
void DunmereAudioProcessorEditor::chooseImpulseResponseFile()
{
    // The dialog runs on after this method returns, so the chooser must be kept in a member; as a
    // local it would be destroyed while the dialog is open.
    impulseResponseChooser = std::make_unique<juce::FileChooser> ("Choose an impulse response", juce::File(), "*.wav");
    impulseResponseChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                         [this] (const juce::FileChooser& chooser)
                                         {
                                             const auto file = chooser.getResult();
                                             // An empty result means the dialog was cancelled: the
                                             // current response and any refusal shown stay as they
                                             // are.
                                             if (file == juce::File())
                                                 return;
                                             const auto chosen = audioProcessor.chooseUserImpulseResponse (file);
                                             // A file that is accepted clears the earlier refusal,
                                             // which would otherwise go on hiding the note and the
                                             // file name.
                                             impulseResponseRefusal = chosen.failed() ? chosen.getErrorMessage() : juce::String();
                                             showImpulseResponse();
                                         });
}

// The amp page covers the guitar's controls, so the settings panel closes with it.
void DunmereAudioProcessorEditor::toggleAmpPage()
{
    amp.setVisible (!amp.isVisible());
    settings.setVisible (false);
    fretboard.setVisible (false);
    fretboardToggle.setToggleState (false, juce::dontSendNotification);
    repaint();
}
} // namespace dunmere
