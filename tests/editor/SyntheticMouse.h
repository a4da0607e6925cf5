/*
 * Builds JUCE mouse events that tests hand straight to a component's mouse handlers. The full form
 * fills in the whole event; the other two call it for a plain left click and for a hover with no
 * button and no clicks. The event keeps a pointer to the component, which must outlive it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
// Mouse events made up for a component, so handlers can be driven without a real pointer.
inline juce::MouseEvent mouseEventAt (juce::Component& component,
                                      juce::Point<float> position,
                                      juce::Point<float> mouseDownPosition,
                                      int numberOfClicks = 1,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    // One time serves for both the event and its mouse-down. The last field marks a drag, which is
    // any position other than where the button went down.
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             mouseDownPosition,
             now,
             numberOfClicks,
             position != mouseDownPosition };
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position) { return mouseEventAt (component, position, position); }

inline juce::MouseEvent hoverEventAt (juce::Component& component, juce::Point<float> position)
{
    return mouseEventAt (component, position, position, 0, juce::ModifierKeys {});
}
} // namespace dunmere
