#include "DunmereAudioProcessorEditor.h"

#include <BinaryData.h>

#include <cmath>

#include "GuitarPictureGeometry.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"

namespace dunmere
{
namespace
{
constexpr float designWidth = 1100.0f;
constexpr int defaultWidth = 1100;
constexpr int defaultHeight = 1000;
constexpr int minimumWidth = 825;
constexpr int minimumHeight = 750;
constexpr int maximumWidth = 1540;
constexpr int maximumHeight = 1400;
constexpr double widthToHeightRatio = 1.1;

constexpr int pollIntervalMs = 16;
constexpr int tooltipDelayMs = 320;

// Knobs turn through 270 degrees, from half past seven clockwise over the top to half past four.
constexpr float knobStartAngle = 3.9269910f; // 1.25 pi
constexpr float knobSweepAngle = 4.7123895f; // 1.5 pi
constexpr float knobEndAngle = 8.6393805f;   // 2.75 pi
constexpr int knobDragPixelsForFullRange = 230;

constexpr float settingsSpinTargetSpeed = 7.853982f; // radians per second while hovered, 2.5 pi
constexpr float settingsSpinSmoothing = 0.13f;       // share of the distance to the target taken per tick
constexpr float settingsSpinMinimumSpeed = 0.002f;   // radians per second; slower counts as stopped
constexpr float settingsSpinStepsPerSecond = 60.0f;
constexpr float fullTurn = 6.2831855f;

constexpr int outputTrimTextBoxWidth = 70;
constexpr int outputTrimTextBoxHeight = 24;

const juce::Colour windowFill { 0xFF30353A };
const juce::Colour controlPanelFill { 0xB8181B1F };
const juce::Colour settingsPanelFill { 0xEF121417 };
const juce::Colour pickScrapeHintColour { 0xFFC9A4DF };
const juce::Colour selectedCellFill { 0xFFD78448 };
const juce::Colour cellFill { 0xFF272A2F };
const juce::Colour statusBarFill { 0xFF15171A };
const juce::Colour fingerFill { 0xFF3EE8FF };      // the pickup glow's cyan
const juce::Colour slackFingerFill { 0xFFDF8E32 }; // the keyboard's key-down amber
const juce::Colour capoFill { 0xFF1B1D20 };

// Fingering markers, in inches of the pictured guitar.
constexpr float fingerRadiusInches = 0.15f;
constexpr float capoThicknessInches = 0.22f;
constexpr float capoOverhangInches = 0.12f;
constexpr float capoBehindFretInches = 0.2f; // a capo clamps just behind its fret wire
constexpr float badgeScale = 1.6f;           // a marker carrying its fret number, at the picture's edge
constexpr float badgeStagger = 2.4f;         // badge radii between neighbouring strings' badges, so they never touch
constexpr float quietestShownFinger = 0.02f; // fainter strings show no marker
constexpr float fingerLevelStep = 0.02f;     // level changes smaller than this are not repainted
constexpr float fingerPositionStep = 0.01f;  // frets

// The articulation grid: cells in rows of three, left to right.
constexpr int gridColumns = 3;
constexpr float firstCellX = 560.0f;
constexpr float cellColumnStep = 142.0f; // less than a cell's width: neighbours overlap
constexpr float firstCellY = 245.0f;
constexpr float cellRowStep = 60.0f;

// "C0-G#0"
juce::String articulationKeyRange()
{
    return juce::String (keyName (firstArticulationKeyswitchNote)) + "-" + juce::String (keyName (lastArticulationKeyswitchNote));
}

// "F#-1 SHORT / G-1 LONG"
juce::String pickScrapeKeys()
{
    juce::StringArray keys;
    for (const auto& scrape : pickScrapeDescriptions)
        keys.add (juce::String (keyName (scrape.keyswitchNote)) + " " + scrape.settingsLabel);
    return keys.joinIntoString (" / ");
}

// The editor only reads the live choices; it changes the articulation through the processor.
const LiveChoices& liveChoicesOf (const DunmereAudioProcessor& processor) { return processor.liveChoices(); }

juce::Colour whiteAt (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }

juce::Font boldFont (float height) { return juce::FontOptions (height, juce::Font::bold); }
juce::Font plainFont (float height) { return juce::FontOptions (height, juce::Font::plain); }

juce::Image decodePicture (const char* data, int sizeInBytes) { return juce::ImageCache::getFromMemory (data, sizeInBytes); }

// Turns a picture about its centre, scales it to the given size and centres it on (centreX, centreY).
juce::AffineTransform spinAndFit (const juce::Image& picture, float angle, float scaleX, float scaleY, float centreX, float centreY)
{
    const auto width = (float)picture.getWidth();
    const auto height = (float)picture.getHeight();
    return juce::AffineTransform::translation (-width * 0.5f, -height * 0.5f).rotated (angle).scaled (scaleX, scaleY).translated (centreX, centreY);
}
} // namespace

//==============================================================================
DunmereAudioProcessorEditor::DunmereAudioProcessorEditor (DunmereAudioProcessor& owner) :
    juce::AudioProcessorEditor (owner),
    audioProcessor (owner),
    keyboard (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
    tooltipWindow (this, tooltipDelayMs)
{
    bridgeBackground = decodePicture (BinaryData::bg_bridge_png, BinaryData::bg_bridge_pngSize);
    bothBackground = decodePicture (BinaryData::bg_both_png, BinaryData::bg_both_pngSize);
    neckBackground = decodePicture (BinaryData::bg_neck_png, BinaryData::bg_neck_pngSize);
    knobBaseImage = decodePicture (BinaryData::knob_static_base_png, BinaryData::knob_static_base_pngSize);
    toneKnobImage = decodePicture (BinaryData::tone_knob_spin_png, BinaryData::tone_knob_spin_pngSize);
    volumeKnobImage = decodePicture (BinaryData::volume_knob_spin_png, BinaryData::volume_knob_spin_pngSize);
    settingsIconImage = decodePicture (BinaryData::settings_icon_png, BinaryData::settings_icon_pngSize);
    logoImage = decodePicture (BinaryData::orvalen_logo_white_png, BinaryData::orvalen_logo_white_pngSize);

    for (auto* knob : { &bridgeVolumeKnob, &bridgeToneKnob, &neckVolumeKnob, &neckToneKnob })
        configureKnob (*knob);

    bridgeVolumeKnob.setTooltip ("Bridge volume");
    bridgeToneKnob.setTooltip ("Bridge tone");
    neckVolumeKnob.setTooltip ("Neck volume");
    neckToneKnob.setTooltip ("Neck tone");

    configureOutputTrim();
    addAndMakeVisible (autoSustainButton);
    configurePitchBendRangeBox();
    configurePlayingBoxes();
    configureStrumControls();
    configureSettingsButton();

    attachParameters();
    configureKeyboard();
    configureTooltipWindow();

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (widthToHeightRatio);
    setSize (defaultWidth, defaultHeight);

    updateSettingsVisibility();
    startTimer (pollIntervalMs);
}

DunmereAudioProcessorEditor::~DunmereAudioProcessorEditor()
{
    for (auto* knob : { &bridgeVolumeKnob, &bridgeToneKnob, &neckVolumeKnob, &neckToneKnob })
        knob->setLookAndFeel (nullptr);
}

//==============================================================================
void DunmereAudioProcessorEditor::configureKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    knob.setLookAndFeel (&invisibleRotaryLookAndFeel);
    knob.setMouseDragSensitivity (knobDragPixelsForFullRange);
    knob.onValueChange = [this] { repaint (backgroundArea); };
    addAndMakeVisible (knob);
}

void DunmereAudioProcessorEditor::configureOutputTrim()
{
    outputTrimSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    outputTrimSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, outputTrimTextBoxWidth, outputTrimTextBoxHeight);
    outputTrimSlider.setTextValueSuffix (" dB");
    outputTrimSlider.setTooltip ("Utility output trim after the clean DI model");
    addAndMakeVisible (outputTrimSlider);
}

void DunmereAudioProcessorEditor::configurePitchBendRangeBox()
{
    constexpr int firstItemId = 1;
    pitchBendRangeBox.addItemList (DunmereAudioProcessor::pitchBendRangeChoices(), firstItemId);
    pitchBendRangeBox.setTooltip ("MIDI pitch wheel range");
    pitchBendRangeBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF272A2F));
    pitchBendRangeBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFFFFFFF));
    pitchBendRangeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF7C553A));
    pitchBendRangeBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFFF0D3B1));
    addAndMakeVisible (pitchBendRangeBox);
}

// The left panel's playing controls: input mode, tuning and capo, styled
// like the pitch-bend range box; each box's tooltip explains its choice.
void DunmereAudioProcessorEditor::configurePlayingBoxes()
{
    constexpr int firstItemId = 1;
    for (const auto& mode : midiInputModeDescriptions)
        midiModeBox.addItem (mode.name, midiModeBox.getNumItems() + firstItemId);
    for (const auto& tuning : tuningDescriptions)
        tuningBox.addItem (tuning.name, tuningBox.getNumItems() + firstItemId);
    capoBox.addItem ("No capo", firstItemId);
    for (int fret = 1; fret <= highestCapoFret; ++fret)
        capoBox.addItem ("Fret " + juce::String (fret), fret + firstItemId);

    const auto explain = [this]
    {
        midiModeBox.setTooltip (
            "MIDI input: " +
            juce::String (describe ((MidiInputMode::Index)juce::jlimit (0, MidiInputMode::count - 1, midiModeBox.getSelectedItemIndex())).tooltip));
        tuningBox.setTooltip ("Tuning: " +
                              juce::String (describe ((Tuning::Index)juce::jlimit (0, Tuning::count - 1, tuningBox.getSelectedItemIndex())).tooltip));
        capoBox.setTooltip ("Capo: shortens every string as a fret does; frets count from it and nothing plays below it");
    };
    for (auto* box : { &midiModeBox, &tuningBox, &capoBox })
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF272A2F));
        box->setColour (juce::ComboBox::textColourId, juce::Colour (0xFFFFFFFF));
        box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF7C553A));
        box->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFFF0D3B1));
        box->onChange = [this, explain]
        {
            explain();
            repaint (backgroundArea);
        };
        addAndMakeVisible (*box);
    }
    explain();
}

// Strum mode's switch, voicing and strum time, in a row under the playing boxes.
void DunmereAudioProcessorEditor::configureStrumControls()
{
    strumButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFFFFFFF));
    strumButton.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFFF0D3B1));
    strumButton.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFF7C553A));
    strumButton.setTooltip ("Strum mode: hold a chord, strum it with the keys below C0 (E-1 down, F-1 up, A-1 and B-1 muted, D#-1 damp)");
    addAndMakeVisible (strumButton);

    constexpr int firstItemId = 1;
    for (const auto* name : chordVoicingModeNames)
        voicingBox.addItem (name, voicingBox.getNumItems() + firstItemId);
    voicingBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF272A2F));
    voicingBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFFFFFFF));
    voicingBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF7C553A));
    voicingBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFFF0D3B1));
    voicingBox.setTooltip ("Voicing: As held plays the held notes, one string each; Guitar chord names the chord and plays a guitarist's shape of it");
    addAndMakeVisible (voicingBox);

    strumTimeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    strumTimeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 20);
    strumTimeSlider.setTextValueSuffix (" ms");
    strumTimeSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFF0D3B1));
    strumTimeSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xFF7C553A));
    strumTimeSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
    strumTimeSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    strumTimeSlider.setTooltip ("Strum time: how long a gentle stroke takes across the strings; harder strokes are quicker");
    addAndMakeVisible (strumTimeSlider);
}

void DunmereAudioProcessorEditor::configureSettingsButton()
{
    settingsButton.setIcon (settingsIconImage);
    settingsButton.setTooltip ("Settings and articulations");
    settingsButton.onClick = [this] { toggleSettings(); };
    addAndMakeVisible (settingsButton);
}

// A parameter the tree does not hold binds nothing; the control then works on its own.
void DunmereAudioProcessorEditor::attachParameters()
{
    auto& tree = audioProcessor.parameters;
    bridgeVolumeAttachment = std::make_unique<SliderAttachment> (tree, ParameterIds::bridgeVolume, bridgeVolumeKnob);
    bridgeToneAttachment = std::make_unique<SliderAttachment> (tree, ParameterIds::bridgeTone, bridgeToneKnob);
    neckVolumeAttachment = std::make_unique<SliderAttachment> (tree, ParameterIds::neckVolume, neckVolumeKnob);
    neckToneAttachment = std::make_unique<SliderAttachment> (tree, ParameterIds::neckTone, neckToneKnob);
    outputTrimAttachment = std::make_unique<SliderAttachment> (tree, ParameterIds::output, outputTrimSlider);
    autoSustainAttachment = std::make_unique<ButtonAttachment> (tree, ParameterIds::autoSustain, autoSustainButton);
    pitchBendRangeAttachment = std::make_unique<ComboBoxAttachment> (tree, ParameterIds::pitchBendRange, pitchBendRangeBox);
    midiModeAttachment = std::make_unique<ComboBoxAttachment> (tree, ParameterIds::midiMode, midiModeBox);
    tuningAttachment = std::make_unique<ComboBoxAttachment> (tree, ParameterIds::tuning, tuningBox);
    capoAttachment = std::make_unique<ComboBoxAttachment> (tree, ParameterIds::capo, capoBox);
    strumAttachment = std::make_unique<ButtonAttachment> (tree, ParameterIds::strum, strumButton);
    voicingAttachment = std::make_unique<ComboBoxAttachment> (tree, ParameterIds::voicing, voicingBox);
    strumTimeAttachment = std::make_unique<SliderAttachment> (tree, ParameterIds::strumTime, strumTimeSlider);
}

void DunmereAudioProcessorEditor::configureKeyboard()
{
    constexpr int lowestKey = lowestKeyswitchNote;
    constexpr int highestKey = 88; // E6
    constexpr float designKeyWidth = 22.0f;

    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setLowestVisibleKey (lowestKey);
    keyboard.setOctaveForMiddleC (keyswitchOctaveForMiddleC);
    keyboard.setKeyWidth (designKeyWidth);

    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xFFF4F1E9));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xFF171717));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xFF4A4A4A));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xFFDF8E32));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x553A86D1));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (0xFF444444));
    addAndMakeVisible (keyboard);
    addAndMakeVisible (presetBar);
}

void DunmereAudioProcessorEditor::configureTooltipWindow()
{
    tooltipWindow.setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xFF17191D));
    tooltipWindow.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xFFFFFFFF));
    tooltipWindow.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xFFD07D48));
}

//==============================================================================
void DunmereAudioProcessorEditor::resized()
{
    const auto s = (float)getWidth() / designWidth;
    const auto R = [s] (float designValue) { return juce::roundToInt (designValue * s); };
    const auto W = getWidth();
    const auto H = getHeight();

    backgroundArea = { 0, 0, W, R (710) };
    statusBarArea = { 0, R (710), W, R (25) };
    keyboardArea = { 0, R (710) + R (25), W, juce::jmax (1, H - R (710) - R (25)) };
    keyboard.setBounds (keyboardArea);
    keyboard.setKeyWidth (22.0f * s);

    bridgeVolumeArea = { R (55), R (205), R (135), R (135) };
    bridgeToneArea = { R (225), R (205), R (135), R (135) };
    neckVolumeArea = { R (55), R (430), R (135), R (135) };
    neckToneArea = { R (225), R (430), R (135), R (135) };
    bridgeVolumeKnob.setBounds (bridgeVolumeArea);
    bridgeToneKnob.setBounds (bridgeToneArea);
    neckVolumeKnob.setBounds (neckVolumeArea);
    neckToneKnob.setBounds (neckToneArea);

    settingsButton.setBounds (W - R (18) - R (52), R (18), R (52), R (52));
    presetBar.setBounds (R (380), R (24), R (440), R (32)); // the free strip between the title and the guitar's head

    // The empty lower part of the control panel, under the neck knobs.
    midiModeArea = { R (55), R (612), R (130), R (30) };
    tuningArea = { R (195), R (612), R (120), R (30) };
    capoArea = { R (325), R (612), R (85), R (30) };
    midiModeBox.setBounds (midiModeArea);
    tuningBox.setBounds (tuningArea);
    capoBox.setBounds (capoArea);

    strumArea = { R (55), R (650), R (90), R (28) };
    voicingArea = { R (150), R (650), R (130), R (28) };
    strumTimeArea = { R (285), R (650), R (125), R (28) };
    strumButton.setBounds (strumArea);
    voicingBox.setBounds (voicingArea);
    strumTimeSlider.setBounds (strumTimeArea);

    settingsPanelArea = { R (535), R (125), R (525), R (570) };

    for (size_t i = 0; i < articulationCells.size(); ++i)
    {
        const auto column = (float)(i % gridColumns);
        const auto row = (float)(i / gridColumns);
        articulationCells[i] = { R (firstCellX + column * cellColumnStep), R (firstCellY + row * cellRowStep), R (152), R (47) };
    }

    outputTrimArea = { R (565), R (500), R (465), R (34) };
    autoSustainArea = { R (565), R (600), R (465), R (44) };
    pitchBendRangeArea = { R (825), R (552), R (205), R (30) };
    outputTrimSlider.setBounds (outputTrimArea);
    autoSustainButton.setBounds (autoSustainArea);
    pitchBendRangeBox.setBounds (pitchBendRangeArea);
}

//==============================================================================
int DunmereAudioProcessorEditor::clampedPickup() const { return liveChoicesOf (audioProcessor).pickup(); }

int DunmereAudioProcessorEditor::clampedArticulation() const { return liveChoicesOf (audioProcessor).articulation(); }

juce::String DunmereAudioProcessorEditor::pickupLabel() const { return describe ((Pickup::Index)clampedPickup()).statusLabel; }

juce::String DunmereAudioProcessorEditor::articulationLabel() const { return describe ((Articulation::Index)clampedArticulation()).statusLabel; }

const juce::Image& DunmereAudioProcessorEditor::backgroundForPickup() const
{
    switch (clampedPickup())
    {
    case Pickup::both:
        return bothBackground;
    case Pickup::neck:
        return neckBackground;
    default:
        return bridgeBackground;
    }
}

//==============================================================================
void DunmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (windowFill);

    if (const auto& background = backgroundForPickup(); background.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (background,
                           backgroundArea.getX(),
                           backgroundArea.getY(),
                           backgroundArea.getWidth(),
                           backgroundArea.getHeight(),
                           juce::RectanglePlacement::fillDestination);
    }

    paintFingering (g);

    const auto s = (float)getWidth() / designWidth;
    paintControlPanel (g, s);

    if (settingsOpen)
        paintSettingsPanel (g, s);

    paintStatusBar (g, s);
}

void DunmereAudioProcessorEditor::paintControlPanel (juce::Graphics& g, float s)
{
    const auto R = [s] (float designValue) { return juce::roundToInt (designValue * s); };
    const juce::Rectangle<float> panel { 35.0f * s, 145.0f * s, 395.0f * s, 540.0f * s };

    g.setColour (controlPanelFill);
    g.fillRoundedRectangle (panel, 15.0f * s);
    g.setColour (whiteAt (31));
    g.drawRoundedRectangle (panel, 15.0f * s, s);

    if (logoImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImageWithin (logoImage, R (36), R (31), R (88), R (74), juce::RectanglePlacement::centred);
    }

    g.setColour (whiteAt (245));
    g.setFont (boldFont (25.0f * s));
    g.drawText ("Tessaly Dunmere", juce::Rectangle<float> { 138.0f * s, 52.0f * s, 340.0f * s, 34.0f * s }, juce::Justification::centredLeft, false);

    g.setColour (whiteAt (199));
    g.setFont (boldFont (13.0f * s));
    g.drawText ("BRIDGE", juce::Rectangle<float> { 55.0f * s, 170.0f * s, 305.0f * s, 24.0f * s }, juce::Justification::centred, false);
    g.drawText ("NECK", juce::Rectangle<float> { 55.0f * s, 395.0f * s, 305.0f * s, 24.0f * s }, juce::Justification::centred, false);

    g.setColour (whiteAt (199));
    g.setFont (boldFont (10.5f * s));
    g.drawText ("MIDI MODE", juce::Rectangle<float> { 55.0f * s, 588.0f * s, 130.0f * s, 20.0f * s }, juce::Justification::centredLeft, false);
    g.drawText ("TUNING", juce::Rectangle<float> { 195.0f * s, 588.0f * s, 120.0f * s, 20.0f * s }, juce::Justification::centredLeft, false);
    g.drawText ("CAPO", juce::Rectangle<float> { 325.0f * s, 588.0f * s, 85.0f * s, 20.0f * s }, juce::Justification::centredLeft, false);

    drawKnob (g, volumeKnobImage, bridgeVolumeKnob, bridgeVolumeArea.toFloat());
    drawKnob (g, toneKnobImage, bridgeToneKnob, bridgeToneArea.toFloat());
    drawKnob (g, volumeKnobImage, neckVolumeKnob, neckVolumeArea.toFloat());
    drawKnob (g, toneKnobImage, neckToneKnob, neckToneArea.toFloat());
}

void DunmereAudioProcessorEditor::paintSettingsPanel (juce::Graphics& g, float s)
{
    const auto R = [s] (float designValue) { return juce::roundToInt (designValue * s); };
    const auto textArea = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> { x * s, y * s, w * s, h * s }; };
    const auto left = juce::Justification::centredLeft;

    g.setColour (settingsPanelFill);
    g.fillRoundedRectangle (settingsPanelArea.toFloat(), 16.0f * s);
    g.setColour (whiteAt (33));
    g.drawRoundedRectangle (settingsPanelArea.toFloat(), 16.0f * s, s);

    g.setColour (whiteAt (242));
    g.setFont (boldFont (24.0f * s));
    g.drawText ("SETTINGS", textArea (565, 145, 440, 35), left, false);

    g.setColour (whiteAt (166));
    g.setFont (plainFont (11.5f * s));
    g.drawText ("Articulations / " + articulationKeyRange() + " keyswitches", textArea (565, 195, 440, 26), left, false);

    g.setColour (pickScrapeHintColour);
    g.setFont (boldFont (10.5f * s));
    g.drawText ("PICK SCRAPE: " + pickScrapeKeys(), textArea (565, 218, 440, 22), left, false);

    // Adjacent cells overlap; later (higher) indices are painted over earlier ones.
    const auto selected = clampedArticulation();
    for (int i = 0; i < articulationCount; ++i)
    {
        const auto isSelected = i == selected;
        const auto& cell = articulationCells[(size_t)i];

        g.setColour (isSelected ? selectedCellFill : cellFill);
        g.fillRoundedRectangle (cell.toFloat(), 7.0f * s);
        g.setColour (whiteAt (isSelected ? 255 : 199));
        g.setFont (boldFont (9.5f * s));
        g.drawFittedText (describe ((Articulation::Index)i).gridLabel, cell, juce::Justification::centred, 1);
    }

    g.setColour (whiteAt (173));
    g.setFont (boldFont (11.5f * s));
    g.drawText ("OUTPUT TRIM", textArea (565, 466, 180, 24), left, false);
    g.drawText ("PITCH BEND RANGE", textArea (565, 548, 225, 24), left, false);

    g.setColour (whiteAt (117));
    g.setFont (plainFont (10.5f * s));
    g.drawFittedText ("24.75 in / 22 frets / .010-.046 / dual humbuckers / clean DI", R (565), R (660), R (465), R (28), left, 2);
}

// The guitar picture's pixels in the editor, as the background is drawn.
juce::AffineTransform DunmereAudioProcessorEditor::pictureToEditor() const
{
    const juce::Rectangle<float> picture (0.0f, 0.0f, (float)GuitarPictureGeometry::pictureWidth, (float)GuitarPictureGeometry::pictureHeight);
    return juce::RectanglePlacement (juce::RectanglePlacement::fillDestination).getTransformToFit (picture, backgroundArea.toFloat());
}

// A dot where each sounding string is stopped, fading with the string, amber
// on a slackened string; a bar across the neck at the capo. The picture shows
// the neck from about the sixth fret on: a string stopped nearer the nut (or
// open) is marked where the neck leaves the picture, with its fret number.
void DunmereAudioProcessorEditor::paintFingering (juce::Graphics& g)
{
    using Geometry = GuitarPictureGeometry;
    const auto toEditor = pictureToEditor();
    const auto pixelsPerInch = Geometry::pixelsPerInch * toEditor.mat00; // the placement scales without turning
    const auto radius = fingerRadiusInches * pixelsPerInch;
    const auto badgeRadius = radius * badgeScale;
    const auto visibleTop = (float)backgroundArea.getY() + badgeRadius * 1.3f;

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (backgroundArea);

    if (shownCapo > 0)
    {
        const auto y = Geometry::fretY ((float)shownCapo) - capoBehindFretInches;
        const auto bassEnd =
            juce::Point<float> (Geometry::stringX (0, y) - capoOverhangInches, y).transformedBy (Geometry::placement()).transformedBy (toEditor);
        const auto trebleEnd =
            juce::Point<float> (Geometry::stringX (5, y) + capoOverhangInches, y).transformedBy (Geometry::placement()).transformedBy (toEditor);
        g.setColour (capoFill.withAlpha (0.85f));
        g.drawLine ({ bassEnd, trebleEnd }, capoThicknessInches * pixelsPerInch);
    }

    for (int s = 0; s < stringCount; ++s)
    {
        const auto& finger = shownFingering[(size_t)s];
        if (finger.level < quietestShownFinger)
            continue;

        const auto alpha = 0.35f + 0.65f * std::sqrt (juce::jlimit (0.0f, 1.0f, finger.level));
        const auto colour = finger.slackened ? slackFingerFill : fingerFill;
        const auto centre = Geometry::fingerPoint (s, finger.fret).transformedBy (toEditor);
        if (centre.y >= visibleTop)
        {
            g.setColour (colour.withAlpha (alpha * 0.35f));
            g.fillEllipse (juce::Rectangle<float> (radius * 3.0f, radius * 3.0f).withCentre (centre));
            g.setColour (colour.withAlpha (alpha));
            g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
            continue;
        }

        const auto edgeY = visibleTop + (float)(s % 2) * badgeStagger * badgeRadius;
        const auto edge = Geometry::fingerPoint (s, visibleFretPosition (s, edgeY)).transformedBy (toEditor);
        const auto badge = juce::Rectangle<float> (badgeRadius * 2.0f, badgeRadius * 2.0f).withCentre (edge);
        g.setColour (colour.withAlpha (alpha));
        g.fillEllipse (badge);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.setFont (boldFont (badgeRadius * 1.25f));
        g.drawText (juce::String (juce::roundToInt (finger.fret)), badge, juce::Justification::centred, false);
    }
}

// The fret position at which a string's marker reaches the top of the
// picture area (editor y), found along the neck.
float DunmereAudioProcessorEditor::visibleFretPosition (int string, float editorY) const
{
    const auto toEditor = pictureToEditor();
    auto nearNut = 0.0f;
    auto nearBody = (float)GuitarPictureGeometry::fretCount;
    for (int step = 0; step < 24; ++step)
    {
        const auto middle = 0.5f * (nearNut + nearBody);
        if (GuitarPictureGeometry::fingerPoint (string, middle).transformedBy (toEditor).y < editorY)
            nearNut = middle;
        else
            nearBody = middle;
    }
    return nearBody;
}

juce::String DunmereAudioProcessorEditor::statusText() const
{
    auto text = pickupLabel() + "    |    " + articulationLabel();
    if (lastStrumOn)
    {
        const auto chordName = juce::String (Chord::unpacked (lastChord).name().data());
        text += "    |    STRUM" + (chordName.isEmpty() ? juce::String() : "  " + chordName);
    }
    return text;
}

void DunmereAudioProcessorEditor::paintStatusBar (juce::Graphics& g, float s)
{
    constexpr int textInset = 10;

    g.setColour (statusBarFill);
    g.fillRect (statusBarArea);

    g.setColour (whiteAt (199));
    g.setFont (boldFont (10.5f * s));
    const juce::Rectangle<int> textArea {
        statusBarArea.getX() + textInset, statusBarArea.getY(), juce::jmax (0, statusBarArea.getWidth() - 2 * textInset), statusBarArea.getHeight()
    };
    g.drawText (statusText(), textArea, juce::Justification::centredLeft, false);
}

//==============================================================================
float DunmereAudioProcessorEditor::knobProportion (juce::Slider& knob) { return (float)knob.valueToProportionOfLength (knob.getValue()); }

void DunmereAudioProcessorEditor::drawKnob (juce::Graphics& g, const juce::Image& capImage, juce::Slider& knob, juce::Rectangle<float> area)
{
    const auto proportion = juce::jlimit (0.0f, 1.0f, knobProportion (knob));
    const auto angle = proportion * knobSweepAngle + knobStartAngle;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (knobBaseImage.isValid())
        g.drawImageWithin (knobBaseImage,
                           juce::roundToInt (area.getX()),
                           juce::roundToInt (area.getY()),
                           juce::roundToInt (area.getWidth()),
                           juce::roundToInt (area.getHeight()),
                           juce::RectanglePlacement::centred);

    if (capImage.isValid())
        g.drawImageTransformed (capImage,
                                spinAndFit (capImage,
                                            angle,
                                            area.getWidth() / (float)capImage.getWidth(),
                                            area.getHeight() / (float)capImage.getHeight(),
                                            area.getCentreX(),
                                            area.getCentreY()));
}

//==============================================================================
void DunmereAudioProcessorEditor::timerCallback()
{
    updateSettingsIconSpin();
    pollProcessorState();
    pollFingering();
}

// The processor publishes where the fingers are once per block; a change
// worth seeing repaints the picture.
void DunmereAudioProcessorEditor::pollFingering()
{
    auto changed = false;
    for (int s = 0; s < stringCount; ++s)
    {
        const auto now = audioProcessor.fingering.read (s);
        auto& shown = shownFingering[(size_t)s];
        const auto visibleNow = now.level >= quietestShownFinger;
        const auto visibleBefore = shown.level >= quietestShownFinger;
        if (visibleNow != visibleBefore || (visibleNow && (std::abs (now.level - shown.level) >= fingerLevelStep ||
                                                           std::abs (now.fret - shown.fret) >= fingerPositionStep || now.slackened != shown.slackened)))
        {
            shown = now;
            changed = true;
        }
    }

    if (const auto capo = audioProcessor.playingParameters().capo(); capo != shownCapo)
    {
        shownCapo = capo;
        changed = true;
    }

    if (changed)
        repaint (backgroundArea);
}

// Eases the icon's speed towards spinning while hovered and coasting to rest otherwise.
void DunmereAudioProcessorEditor::updateSettingsIconSpin()
{
    const auto targetSpeed = settingsButton.isMouseOver (false) ? settingsSpinTargetSpeed : 0.0f;
    settingsIconSpeed += (targetSpeed - settingsIconSpeed) * settingsSpinSmoothing;

    if (std::abs (settingsIconSpeed) > settingsSpinMinimumSpeed)
    {
        settingsIconAngle = std::fmod (settingsIconAngle + settingsIconSpeed / settingsSpinStepsPerSecond, fullTurn);
        settingsButton.setRotation (settingsIconAngle);
    }
}

// Keyswitches change the live values on the audio thread; this is how they reach the screen.
void DunmereAudioProcessorEditor::pollProcessorState()
{
    const auto pickup = clampedPickup();
    const auto articulation = clampedArticulation();
    const auto sustain = liveChoicesOf (audioProcessor).autoSustain();
    const auto strumOn = audioProcessor.isStrumOn();
    const auto chord = strumOn ? audioProcessor.performance().chordShown() : Chord::packedNoChord;

    if (pickup != lastPickup || articulation != lastArticulation || sustain != lastAutoSustain || strumOn != lastStrumOn || chord != lastChord)
    {
        lastPickup = pickup;
        lastArticulation = articulation;
        lastAutoSustain = sustain;
        lastStrumOn = strumOn;
        lastChord = chord;
        keyboard.setStrumKeysShown (strumOn);
        repaint();
    }
}

//==============================================================================
void DunmereAudioProcessorEditor::toggleSettings()
{
    settingsOpen = !settingsOpen;
    updateSettingsVisibility();
    repaint();
}

// The knobs stay usable while the panel is open: the two never overlap.
void DunmereAudioProcessorEditor::updateSettingsVisibility()
{
    outputTrimSlider.setVisible (settingsOpen);
    autoSustainButton.setVisible (settingsOpen);
    pitchBendRangeBox.setVisible (settingsOpen);

    for (auto* knob : { &bridgeVolumeKnob, &bridgeToneKnob, &neckVolumeKnob, &neckToneKnob })
        knob->setVisible (true);
}

// Cells are half-open and adjacent columns overlap; the lower index takes a click in the overlap.
void DunmereAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (!settingsOpen)
        return;

    const auto position = event.getPosition();

    for (int i = 0; i < articulationCount; ++i)
    {
        if (articulationCells[(size_t)i].contains (position))
        {
            audioProcessor.selectArticulation (i);
            repaint();
            return;
        }
    }
}

//==============================================================================
DunmereAudioProcessorEditor::AutoSustainButton::AutoSustainButton()
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setTooltip ("Note Off adds no extra hand damping; the physical string decays naturally.");
}

void DunmereAudioProcessorEditor::AutoSustainButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 9.0f;
    constexpr float textIndent = 13.0f;
    constexpr float switchWidth = 72.0f;
    constexpr float trackInsetX = 8.0f;
    constexpr float trackInsetY = 9.0f;
    constexpr float thumbInset = 4.0f;

    const auto W = (float)getWidth();
    const auto H = (float)getHeight();
    const auto on = getToggleState();

    g.setColour (juce::Colour (0xFF15171A).withAlpha ((juce::uint8) (shouldDrawButtonAsDown ? 250 : 237)));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, cornerSize);

    g.setColour (whiteAt (shouldDrawButtonAsHighlighted ? 245 : 214));
    g.setFont (boldFont (14.0f));
    g.drawText ("AUTO SUSTAIN",
                juce::Rectangle<float> { textIndent, 0.0f, juce::jmax (0.0f, W - 2.0f * textIndent), juce::jmax (0.0f, H) },
                juce::Justification::centredLeft,
                false);

    const auto sw = juce::jmin (W, switchWidth);
    const juce::Rectangle<float> track {
        W - sw + trackInsetX, trackInsetY, juce::jmax (0.0f, sw - 2.0f * trackInsetX), juce::jmax (0.0f, H - 2.0f * trackInsetY)
    };
    g.setColour (juce::Colour (on ? 0xFF6B3B25 : 0xFF303238));
    g.fillRoundedRectangle (track, track.getHeight() * 0.5f);

    const auto thumbDiameter = track.getHeight() - 2.0f * thumbInset;
    const auto thumbLeft = on ? track.getRight() - thumbDiameter - thumbInset : track.getX() + thumbInset;
    g.setColour (juce::Colour (on ? 0xFFFFD7B2 : 0xFFC8C9CB));
    g.fillEllipse (thumbLeft, track.getY() + thumbInset, thumbDiameter, thumbDiameter);
}

//==============================================================================
DunmereAudioProcessorEditor::SettingsButton::SettingsButton() :
    juce::Button ("Settings")
{
    setWantsKeyboardFocus (false);
}

void DunmereAudioProcessorEditor::SettingsButton::setIcon (juce::Image newIcon)
{
    std::swap (icon, newIcon);
    repaint();
}

void DunmereAudioProcessorEditor::SettingsButton::setRotation (float newRotationRadians)
{
    rotation = newRotationRadians;
    repaint();
}

void DunmereAudioProcessorEditor::SettingsButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (icon.isNull())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (shouldDrawButtonAsDown ? 0.72f : (shouldDrawButtonAsHighlighted ? 1.0f : 0.92f));

    const auto W = (float)getWidth();
    const auto H = (float)getHeight();
    const auto fit = juce::jmin (W / (float)icon.getWidth(), H / (float)icon.getHeight());
    g.drawImageTransformed (icon, spinAndFit (icon, rotation, fit, fit, W * 0.5f, H * 0.5f));
}
} // namespace dunmere
