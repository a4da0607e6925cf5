#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dunmere
{
class MidiMap;

// The right-click menu of every control attached to a parameter: the
// controller that moves it, learning the next one moved, forgetting it, and
// the standard map. A control takes part by carrying its parameter id as the
// component property `parameterId` (tagParameter, where the attachment is made);
// buttons and sliders are LearnableControls, so a right-click leaves their
// value as it is.
class MidiLearnMenu : public juce::MouseListener
{
public:
    enum class Item
    {
        learn = 1,
        forget,
        standardMap
    };

    explicit MidiLearnMenu (MidiMap& mapToEdit) :
        map (mapToEdit)
    {
    }
    ~MidiLearnMenu() override;

    static const juce::Identifier parameterIdProperty;
    static void tagParameter (juce::Component& control, const juce::String& parameterId);
    static juce::String parameterIdOf (const juce::Component& control);

    // Listens to every tagged control inside the root, however deep.
    void listenToControlsIn (juce::Component& root);

    // What the menu would show first for the parameter: "CC 20" or "Not mapped".
    juce::String mappingText (const juce::String& parameterId) const;
    // Carries out a menu item for the parameter; false for an id the table does not have.
    bool choose (const juce::String& parameterId, Item item);

    // A right-click on a tagged control (or inside one) shows the menu, asynchronously.
    void mouseDown (const juce::MouseEvent& event) override;

private:
    MidiMap& map;
    juce::Array<juce::Component::SafePointer<juce::Component>> listenedTo;
};
} // namespace dunmere
