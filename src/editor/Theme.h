#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// The editor's look: its named colours and fonts, the colours it gives the
// framework's controls (boxes, tooltips, the keyboard) and the drawing of the
// picture knobs. Set on the editor, every panel and control inside follows it.
class Theme : public juce::LookAndFeel_V4
{
public:
    Theme();

    // Surfaces, darkest last.
    static inline const juce::Colour windowFill { 0xFF30353A };
    static inline const juce::Colour controlPanelFill { 0xB8181B1F };
    static inline const juce::Colour settingsPanelFill { 0xEF121417 };
    static inline const juce::Colour controlFill { 0xFF272A2F }; // boxes and idle grid cells
    static inline const juce::Colour barFill { 0xFF15171A };     // the status bar and the auto-sustain switch
    static inline const juce::Colour tooltipFill { 0xFF17191D };

    // Accents.
    static inline const juce::Colour selectedCellFill { 0xFFD78448 };
    static inline const juce::Colour pickScrapeHint { 0xFFC9A4DF };
    static inline const juce::Colour clipLight { 0xFFE8413A };      // the status bar's light for output over 0 dBFS
    static inline const juce::Colour controlOutline { 0xFF7C553A }; // box outlines, slider tracks, a switch's empty tick
    static inline const juce::Colour controlMark { 0xFFF0D3B1 };    // box arrows, slider thumbs, a switch's tick
    static inline const juce::Colour tooltipOutline { 0xFFD07D48 };
    static inline const juce::Colour text { 0xFFFFFFFF };

    // The auto-sustain switch's track and thumb.
    static inline const juce::Colour switchTrackOn { 0xFF6B3B25 };
    static inline const juce::Colour switchTrackOff { 0xFF303238 };
    static inline const juce::Colour switchThumbOn { 0xFFFFD7B2 };
    static inline const juce::Colour switchThumbOff { 0xFFC8C9CB };

    // The fingering on the guitar picture.
    static inline const juce::Colour fingerFill { 0xFF3EE8FF };      // the pickup glow's cyan
    static inline const juce::Colour slackFingerFill { 0xFFDF8E32 }; // the keyboard's key-down amber
    static inline const juce::Colour capoFill { 0xFF1B1D20 };

    // The fretboard view: the board, its wires, strings and inlays, and the mark of a string a stroke leaves out.
    static inline const juce::Colour boardFill { 0xFF2A1D16 };
    static inline const juce::Colour nutFill { 0xFFE8DFC8 };
    static inline const juce::Colour fretWire { 0xFFB9BEC4 };
    static inline const juce::Colour stringLine { 0xFFD9D4CB };
    static inline const juce::Colour inlayFill { 0xFF8F877A };
    static inline const juce::Colour unplayedStringMark { 0xFFE2625A };

    // The on-screen keyboard's own keys.
    static inline const juce::Colour whiteKey { 0xFFF4F1E9 };
    static inline const juce::Colour blackKey { 0xFF171717 };
    static inline const juce::Colour keySeparator { 0xFF4A4A4A };
    static inline const juce::Colour keyDownOverlay { 0xFFDF8E32 };
    static inline const juce::Colour keyHoverOverlay { 0x553A86D1 };
    static inline const juce::Colour keyText { 0xFF444444 };

    // White text and lines at an alpha of 0 to 255.
    static juce::Colour whiteAt (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }

    static juce::Font boldFont (float height) { return juce::FontOptions (height, juce::Font::bold); }
    static juce::Font plainFont (float height) { return juce::FontOptions (height, juce::Font::plain); }

    // The pictures a knob is drawn from: a fixed base and the turning caps.
    struct KnobPictures
    {
        juce::Image base;
        juce::Image volumeCap;
        juce::Image toneCap;
    };

    const KnobPictures& knobPictures() const { return knobs; }
    void setKnobPictures (KnobPictures pictures) { knobs = std::move (pictures); }

    // Knobs turn through 270 degrees, from half past seven clockwise over the top to half past four.
    static constexpr float knobStartAngle = 3.9269910f; // radians, 1.25 pi
    static constexpr float knobSweepAngle = 4.7123895f; // radians, 1.5 pi
    static constexpr float knobEndAngle = 8.6393805f;   // radians, 2.75 pi

    // The base fitted into the area, and over it the cap turned to the
    // proportion (0 to 1) of the knob's range.
    void drawKnob (juce::Graphics& g, const juce::Image& cap, float proportion, juce::Rectangle<float> area) const;

    // Turns a picture about its centre, scales it to the given size and centres it on (centreX, centreY).
    static juce::AffineTransform spinAndFit (const juce::Image& picture, float angle, float scaleX, float scaleY, float centreX, float centreY);

    static juce::Image decodePicture (const char* data, int sizeInBytes) { return juce::ImageCache::getFromMemory (data, sizeInBytes); }

    // The colours of a choice box and a linear slider in the panels.
    static void styleBox (juce::ComboBox& box);
    static void styleSlider (juce::Slider& slider);

private:
    KnobPictures knobs;
};
} // namespace dunmere
