#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// A control bound to a parameter whose right-click (the popup-menu click)
// belongs to the MIDI-learn menu. The framework's buttons act on any mouse
// button and its sliders start a change gesture on any (a linear slider
// jumps to the click), all before a mouse listener hears of the click; so
// the control itself lets popup-menu clicks pass, its value stays as it is,
// and the menu's listener still gets them. Any other click works as before.
template <typename Control>
class LearnableControl : public Control
{
public:
    using Control::Control;

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            Control::mouseDown (event);
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            Control::mouseDrag (event);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            Control::mouseUp (event);
    }

    void mouseDoubleClick (const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            Control::mouseDoubleClick (event);
    }
};
} // namespace dunmere
