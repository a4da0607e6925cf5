/*
 * Builds the amp page from a table of strips and paints its frame, titles and labels. The
 * constructor makes one control per parameter in table order, and place() walks the controls in
 * that same order, so the two must stay in step. place() also stores the rectangles that paint()
 * later draws into, so it has to run before the first useful paint and after each change of window
 * size. Child components are placed in the panel's own pixels, while painted areas are kept in the
 * window's pixels.
 */
#include "AmpPanel.h"

#include "LearnableControl.h"
#include "MidiLearnMenu.h"
#include "Theme.h"
#include "processor/DunmereAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"

namespace dunmere
{
// A stage of the rig and its controls; a stage with its own switch names it first.
struct AmpPanel::Strip
{
    const char* title;
    std::vector<const char*> parameterIds;
    // When true, the first parameter is placed under the strip's title, without a label, and not
    // in the row of controls.
    bool firstIsSwitch;
};

namespace
{
// In design units.
constexpr float frameX = 40.0f, frameY = 95.0f, frameWidth = 1020.0f, frameHeight = 600.0f;
constexpr float stripX = 70.0f;
constexpr float firstStripY = 160.0f;
// Strips start at 160 and step by 105, so the fifth starts at 160 + 4 * 105 = 580 and its knobs
// end at 676, inside the frame's bottom edge at 695.
constexpr float stripStep = 105.0f;
constexpr float firstControlX = 215.0f;
constexpr float knobWidth = 88.0f;
constexpr float switchWidth = 95.0f;
constexpr float boxWidth = 170.0f;
constexpr float controlGap = 6.0f;
constexpr int knobTextBoxWidth = 70;
constexpr int knobTextBoxHeight = 18;

// Room around the frame for the outer half of its outline, in pixels.
constexpr int outlineMargin = 2;

// The id must have a row in the parameter table, because the lookup's result is dereferenced
// without a test.
const ParameterRow& rowOf (const char* parameterId) { return *findParameterRow (parameterId); }

float widthOf (ParameterKind kind)
{
    switch (kind)
    {
    case ParameterKind::real:
        return knobWidth;
    case ParameterKind::toggle:
        return switchWidth;
    case ParameterKind::choice:
        // Choices leave the switch for the return below, which also gives the function a result
        // for a value outside the enumeration.
        break;
    }
    return boxWidth;
}

// A parameter's name without its stage's: "Amp Gain" shows as "GAIN".
juce::String shortName (const char* parameterId, const char* stripTitle)
{
    auto name = juce::String (rowOf (parameterId).name);
    // Only the title's first word counts: "DRIVE PEDAL" gives "DRIVE", and a title without a space
    // is used whole. The space added in the test keeps a name that is just that word from being
    // cut to nothing.
    const auto prefix = juce::String (stripTitle).upToFirstOccurrenceOf (" ", false, false);
    if (name.startsWithIgnoreCase (prefix + " "))
        name = name.fromFirstOccurrenceOf (" ", false, false);
    return name.toUpperCase();
}
} // namespace

const std::vector<AmpPanel::Strip>& AmpPanel::strips()
{
    namespace id = ParameterIds;
    // Built at the first call and kept for the life of the program, so references into it stay
    // valid.
    static const std::vector<Strip> all {
        { "DRIVE PEDAL", { id::driveOn, id::drive, id::driveTone, id::driveLevel }, true },
        { "AMP", { id::ampVoicing, id::ampGain, id::ampBass, id::ampMiddle, id::ampTreble, id::ampPresence, id::ampMaster, id::ampBright }, false },
        { "CABINET", { id::cabinet }, false },
        { "DELAY", { id::delayOn, id::delayTime, id::delaySync, id::delayNote, id::delayFeedback, id::delayMix }, true },
        { "REVERB", { id::reverbOn, id::reverbSize, id::reverbDamping, id::reverbMix }, true },
    };
    return all;
}

AmpPanel::AmpPanel (juce::AudioProcessorValueTreeState& parameters)
{
    // Makes the component for the parameter's kind, binds it and appends it to the controls.
    // Components live on the heap, so the references the attachments hold stay good when the
    // vector grows and moves its entries. In Control the attachments are declared after the
    // component and are therefore destroyed before it.
    auto add = [this, &parameters] (const char* parameterId, juce::String name)
    {
        Control c { parameterId, std::move (name), nullptr, nullptr, nullptr, nullptr, {} };
        const auto& row = rowOf (parameterId);
        if (row.kind == ParameterKind::real)
        {
            auto slider = std::make_unique<LearnableControl<juce::Slider>> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobTextBoxWidth, knobTextBoxHeight);
            // A parameter with an empty unit gets no suffix, which would otherwise be a lone
            // space.
            if (*row.unit != 0)
                slider->setTextValueSuffix (juce::String (" ") + row.unit);
            Theme::styleSlider (*slider);
            slider->setColour (juce::Slider::rotarySliderFillColourId, Theme::selectedCellFill);
            slider->setColour (juce::Slider::rotarySliderOutlineColourId, Theme::controlOutline);
            c.sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, parameterId, *slider);
            c.component = std::move (slider);
        }
        else if (row.kind == ParameterKind::toggle)
        {
            auto button = std::make_unique<LearnableControl<juce::ToggleButton>> ("ON");
            button->setColour (juce::ToggleButton::textColourId, Theme::text);
            button->setColour (juce::ToggleButton::tickColourId, Theme::controlMark);
            button->setColour (juce::ToggleButton::tickDisabledColourId, Theme::controlOutline);
            c.buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, parameterId, *button);
            c.component = std::move (button);
        }
        else
        {
            auto box = std::make_unique<juce::ComboBox>();
            // A combo box uses id 0 for "nothing selected", so items count from 1.
            constexpr int firstItemId = 1;
            // The items go in before the attachment is made, because it selects the current
            // value's item at once.
            box->addItemList (DunmereAudioProcessor::choiceNames (parameterId), firstItemId);
            Theme::styleBox (*box);
            c.boxAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, parameterId, *box);
            c.component = std::move (box);
        }
        MidiLearnMenu::tagParameter (*c.component, parameterId);
        // juce::Component has no tooltip of its own, so the cast finds the controls that can take
        // one.
        if (auto* tooltipped = dynamic_cast<juce::SettableTooltipClient*> (c.component.get()))
            tooltipped->setTooltip (row.description);
        addAndMakeVisible (*c.component);
        controls.push_back (std::move (c));
    };

    loadImpulseResponse.setTooltip ("A mono or stereo WAV impulse response for the cabinet");
    loadImpulseResponse.setColour (juce::TextButton::buttonColourId, Theme::controlFill);
    loadImpulseResponse.setColour (juce::TextButton::textColourOffId, Theme::controlMark);
    addAndMakeVisible (loadImpulseResponse);

    // Must be added first: place() takes the first control as the master switch and the rest as
    // the strips' controls.
    add (ParameterIds::rig, "RIG");
    for (const auto& strip : strips())
        for (const auto* parameterId : strip.parameterIds)
            add (parameterId, shortName (parameterId, strip.title));
}

void AmpPanel::showImpulseResponse (const juce::String& text)
{
    // The editor calls this at every timer tick, so an unchanged text must not cause a repaint.
    if (text == impulseResponseLine)
        return;
    impulseResponseLine = text;
    repaint();
}

juce::Component* AmpPanel::control (const char* parameterId) const
{
    // The comparison goes through juce::String to compare the characters; two plain pointers would
    // compare addresses. A linear search is enough for this short list.
    for (const auto& c : controls)
        if (juce::String (c.parameterId) == parameterId)
            return c.component.get();
    return nullptr;
}

void AmpPanel::place (const DesignScale& windowScale)
{
    window = windowScale;
    frameInWindow = window.rect (frameX, frameY, frameWidth, frameHeight);
    // The outline is centred on the frame's edge, so the component is a little larger than the
    // frame, or the outer half would be clipped.
    setBounds (frameInWindow.expanded (outlineMargin));
    // From here on, design gives pixels counted from this panel's corner, for child components,
    // and window gives the window's pixels, for what paint() draws.
    const auto design = window.within (getBounds());

    auto next = controls.begin();
    next->component->setBounds (design.rect (180, 112, switchWidth, 30)); // the master switch
    ++next;

    // Placing happens again at every resize, so the old titles have to go first.
    stripTitles.clear();
    auto y = firstStripY;
    for (const auto& strip : strips())
    {
        stripTitles.push_back (window.rect (stripX, y, 140, 24));
        auto x = firstControlX;
        // The index restarts with each strip while next runs on through all controls, which holds
        // only as long as there is one control per listed parameter.
        for (size_t i = 0; i < strip.parameterIds.size(); ++i, ++next)
        {
            if (i == 0 && strip.firstIsSwitch)
            {
                // An empty area tells paint() to draw no label; the strip's title stands for it.
                next->labelArea = {};
                next->component->setBounds (design.rect (stripX, y + 32, switchWidth, 30));
                continue;
            }
            const auto kind = rowOf (next->parameterId).kind;
            const auto width = widthOf (kind);
            next->labelArea = window.rect (x, y, width, 18);
            // Knobs sit right under their label and fill the strip's height; the lower boxes and
            // buttons start further down, near the knobs' middle.
            if (kind == ParameterKind::real)
                next->component->setBounds (design.rect (x, y + 20, width, 76));
            else
                next->component->setBounds (design.rect (x, y + 38, width, 30));
            // A knob at 215 puts the next control at 215 + 88 + 6 = 309.
            x += width + controlGap;
        }
        // The file button and its text follow the last control of the cabinet strip, where x now
        // stands. After one choice box x is 215 + 170 + 6 = 391, so the text starts at 391 + 150 +
        // 12 = 553 and is 1040 - 553 = 487 wide, ending 20 units before the frame's right edge.
        if (juce::String (strip.parameterIds.front()) == ParameterIds::cabinet)
        {
            loadImpulseResponse.setBounds (design.rect (x, y + 38, 150, 30));
            impulseResponseArea = window.rect (x + 150 + controlGap * 2, y + 30, 1040 - (x + 150 + controlGap * 2), 46);
        }
        y += stripStep;
    }
}

// Painted at the window's coordinates, as the settings panel is.
void AmpPanel::paint (juce::Graphics& g)
{
    // Moves the origin to the window's corner. At scale 1 the panel sits at (38, 93), so the frame
    // at (40, 95) is drawn at (2, 2) of the panel.
    g.setOrigin (-getPosition());
    const auto s = window.scale();
    const auto left = juce::Justification::centredLeft;
    const auto frameArea = frameInWindow.toFloat();

    g.setColour (Theme::settingsPanelFill.withAlpha (1.0f)); // the guitar's knobs under it would read as the amp's
    g.fillRoundedRectangle (frameArea, 16.0f * s);
    g.setColour (Theme::whiteAt (33));
    g.drawRoundedRectangle (frameArea, 16.0f * s, s);

    g.setColour (Theme::whiteAt (242));
    g.setFont (Theme::boldFont (24.0f * s));
    g.drawText ("AMP", window.area (stripX, 110, 100, 35), left, false);

    const auto& all = strips();
    // The second bound covers a paint before place() has run, when there are no title areas yet.
    for (size_t i = 0; i < all.size() && i < stripTitles.size(); ++i)
    {
        g.setColour (Theme::whiteAt (33));
        g.drawHorizontalLine (stripTitles[i].getY() - window.pixels (8), frameArea.getX() + 16.0f * s, frameArea.getRight() - 16.0f * s);
        g.setColour (Theme::selectedCellFill);
        g.setFont (Theme::boldFont (13.0f * s));
        g.drawText (all[i].title, stripTitles[i], left, false);
    }

    g.setColour (Theme::whiteAt (173));
    g.setFont (Theme::boldFont (10.5f * s));
    for (const auto& c : controls)
        if (!c.labelArea.isEmpty())
            g.drawFittedText (c.name, c.labelArea, juce::Justification::centred, 1);

    g.setColour (Theme::whiteAt (166));
    g.setFont (Theme::plainFont (11.5f * s));
    g.drawFittedText (impulseResponseLine, impulseResponseArea, left, 2);
}
} // namespace dunmere
