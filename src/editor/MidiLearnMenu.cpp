/*
 * Links tagged controls to the MIDI map through a right-click menu. Controls are tagged with their
 * parameter id first; listenToControlsIn() then finds them and registers this object as their
 * mouse listener, and the destructor unregisters it. A popup-menu click is traced back to the
 * tagged control, whose id becomes a parameter table row, the key the map works with. choose()
 * carries out the same three actions without showing a menu.
 */
#include "MidiLearnMenu.h"

#include "processor/MidiMap.h"
#include "processor/ParameterTable.h"

namespace dunmere
{
namespace
{
// The parameter table's row of that id, -1 when it has none.
int rowOf (const juce::String& parameterId)
{
    const auto* row = findParameterRow (parameterId.toStdString());
    // The distance from the table's first entry is the row number: the third entry gives 2.
    return row == nullptr ? -1 : (int)(row - parameterTable().data());
}
} // namespace

const juce::Identifier MidiLearnMenu::parameterIdProperty { "parameterId" };

MidiLearnMenu::~MidiLearnMenu()
{
    // A SafePointer turns null when its control is deleted, so only controls that still exist are
    // touched.
    for (auto& control : listenedTo)
        if (control != nullptr)
            control->removeMouseListener (this);
}

void MidiLearnMenu::tagParameter (juce::Component& control, const juce::String& parameterId) { control.getProperties().set (parameterIdProperty, parameterId); }

juce::String MidiLearnMenu::parameterIdOf (const juce::Component& control) { return control.getProperties()[parameterIdProperty].toString(); }

void MidiLearnMenu::listenToControlsIn (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (parameterIdOf (*child).isNotEmpty())
        {
            // The true flag also delivers clicks on the control's own children, so the search need
            // not go inside a tagged control; only untagged ones are searched further.
            child->addMouseListener (this, true);
            listenedTo.add (child);
        }
        else
            listenToControlsIn (*child);
    }
}

juce::String MidiLearnMenu::mappingText (const juce::String& parameterId) const
{
    const auto row = rowOf (parameterId);
    // An id without a row never reaches the map and reads as not mapped.
    if (const auto mapping = row < 0 ? std::nullopt : map.mappingFor (row))
        return "CC " + juce::String (mapping->controller);
    return "Not mapped";
}

bool MidiLearnMenu::choose (const juce::String& parameterId, Item item)
{
    const auto row = rowOf (parameterId);
    if (row < 0)
        return false;
    switch (item)
    {
    case Item::learn:
        map.learn (row);
        break;
    case Item::forget:
        map.forget (row);
        break;
    case Item::standardMap:
        map.useStandardMap();
        break;
    }
    return true;
}

void MidiLearnMenu::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        return;
    // The control itself, or the child of it that was clicked (a slider's text box).
    auto* control = event.eventComponent;
    // Climbs until a parent carries an id; without one the click is ignored.
    while (control != nullptr && parameterIdOf (*control).isEmpty())
        control = control->getParentComponent();
    if (control == nullptr)
        return;

    const auto parameterId = parameterIdOf (*control);
    const auto row = rowOf (parameterId);
    if (row < 0)
        return;
    juce::PopupMenu menu;
    menu.addSectionHeader (mappingText (parameterId));
    menu.addItem ((int)Item::learn, "Learn MIDI CC");
    // Forget is offered only while a controller is mapped to this row.
    if (map.mappingFor (row))
        menu.addItem ((int)Item::forget, "Forget");
    menu.addItem ((int)Item::standardMap, "Use the standard map");
    // The callback captures the map and the row, not this object, which may be gone when the
    // choice arrives. Closing the menu without a choice gives 0, which matches no item because
    // Item starts at 1.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (control),
                        [&mapToEdit = map, row] (int chosen)
                        {
                            // The map outlives the editor, so the choice holds even after the window closed.
                            if (chosen == (int)Item::learn)
                                mapToEdit.learn (row);
                            else if (chosen == (int)Item::forget)
                                mapToEdit.forget (row);
                            else if (chosen == (int)Item::standardMap)
                                mapToEdit.useStandardMap();
                        });
}
} // namespace dunmere
