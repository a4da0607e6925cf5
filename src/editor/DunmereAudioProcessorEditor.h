#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AmpPanel.h"
#include "ClipLight.h"
#include "ControlPanel.h"
#include "FretboardButton.h"
#include "FretboardView.h"
#include "GuitarPicture.h"
#include "GuitarSetupPanel.h"
#include "KeyboardHost.h"
#include "MidiLearnMenu.h"
#include "PickupKnobsPanel.h"
#include "PresetBar.h"
#include "SettingsButton.h"
#include "SettingsPanel.h"
#include "StatusBar.h"
#include "StrumPanel.h"
#include "Theme.h"
#include "UndoKeys.h"

namespace dunmere
{
class DunmereAudioProcessor;

// The instrument's window contents: the guitar picture that follows the
// pickup choice, the control panel with the knobs, the guitar's setup and the
// strum controls, the settings panel, the fretboard view shown on demand in
// its place, the status bar and the on-screen keyboard, all under one theme.
// Everything is laid out for 1100 x 1000 and scaled with the window width.
class DunmereAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit DunmereAudioProcessorEditor (DunmereAudioProcessor& owner);
    ~DunmereAudioProcessorEditor() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    // The undo keys follow the editor into whichever window it is put.
    void parentHierarchyChanged() override;

    // Every 16 ms: the settings icon's spin, and what the processor's playing
    // changed (keyswitches, strum chords, fingering, overs) shown.
    void timerCallback() override;

    Theme& theme() { return look; }
    GuitarPicture& guitarPicture() { return picture; }
    ControlPanel& controlPanel() { return panel; }
    PickupKnobsPanel& pickupKnobs() { return knobs; }
    GuitarSetupPanel& guitarSetup() { return setup; }
    StrumPanel& strumPanel() { return strum; }
    SettingsPanel& settingsPanel() { return settings; }
    StatusBar& statusBar() { return status; }
    SettingsButton& settingsButton() { return settingsGear; }
    FretboardView& fretboardView() { return fretboard; }
    FretboardButton& fretboardButton() { return fretboardToggle; }
    AmpPanel& ampPanel() { return amp; }
    juce::Button& ampButton() { return ampPageButton; }
    KeyboardHost& keyboardHost() { return keyboard; }
    juce::TooltipWindow& tooltipWindow() { return tooltips; }
    MidiLearnMenu& midiLearnMenu() { return learnMenu; }

    bool isSettingsOpen() const { return settings.isVisible(); }
    bool isFretboardShown() const { return fretboard.isVisible(); }
    bool isAmpPageOpen() const { return amp.isVisible(); }

private:
    void toggleSettings();
    void toggleFretboard();
    void toggleAmpPage();
    void chooseImpulseResponseFile();
    void showImpulseResponse();
    void pollProcessorState();

    DunmereAudioProcessor& audioProcessor;

    Theme look;
    GuitarPicture picture;
    ControlPanel panel;
    PickupKnobsPanel knobs;
    GuitarSetupPanel setup;
    StrumPanel strum;
    SettingsPanel settings;
    FretboardView fretboard;
    StatusBar status;
    SettingsButton settingsGear;
    FretboardButton fretboardToggle;
    AmpPanel amp;
    juce::TextButton ampPageButton { "AMP" };
    std::unique_ptr<juce::FileChooser> impulseResponseChooser;
    juce::String impulseResponseRefusal; // why the last file chosen was refused, until one is taken
    KeyboardHost keyboard;
    PresetBar presetBar { audioProcessor, PresetManager (PresetManager::defaultFolder()) };
    juce::TooltipWindow tooltips;

    int lastPickup = -1;
    int lastArticulation = -1;
    bool lastAutoSustain = false;
    bool lastStrumOn = false;
    StrumKeys lastStrumKeys = StrumKeys::low;
    int lastChord = -1; // packed, as the processor publishes it
    ClipLight clip;
    MidiLearnMenu learnMenu;
    UndoKeys undoKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmereAudioProcessorEditor)
};
} // namespace dunmere
