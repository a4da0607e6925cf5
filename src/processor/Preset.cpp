/*
 * Turns presets into saved-state blobs and back, and builds them from a factory entry or the
 * current parameter state. In the blob the category and description are properties of the root:
 * writing adds them to a copy of the tree, and reading lifts them out again. The first bad
 * parameter child refuses the whole preset. A factory entry is written and read in turn, so it
 * meets the same checks as a file.
 */
#include "Preset.h"

#include "ParameterTable.h"
#include "StateCodec.h"

namespace dunmere
{
namespace
{
const juce::Identifier stateType ("DunmereState");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier categoryProperty ("category");
const juce::Identifier descriptionProperty ("description");

juce::ValueTree parameterChild (const char* id, float rawValue)
{
    juce::ValueTree child (parameterType);
    child.setProperty (idProperty, id, nullptr);
    child.setProperty (valueProperty, rawValue, nullptr);
    return child;
}

PresetRead refusal (const juce::String& reason) { return { std::nullopt, reason }; }

// Why a preset's parameter child cannot be loaded, or nothing.
juce::String problemWith (const juce::ValueTree& child)
{
    const auto id = child[idProperty].toString();
    const auto* row = findParameterRow (id.toStdString());
    if (row == nullptr)
        return "it sets '" + id + "', which is no parameter of this instrument";
    // The codec drops a child whose value is not a finite number but keeps one with no value at
    // all, which is caught here.
    if (!child.hasProperty (valueProperty))
        return "it names " + id + " without a value";

    const auto value = (float)child[valueProperty];
    // The test is negated so that a NaN, for which both comparisons are false, would be refused as
    // well.
    if (!(value >= row->start && value <= row->end))
        return "its value " + child[valueProperty].toString() + " for " + id + " is outside " + juce::String (describeValues (*row));
    return {};
}
} // namespace

namespace PresetCodec
{
juce::MemoryBlock write (const Preset& preset)
{
    // A ValueTree is a shared handle, so setting the properties on preset.state itself would
    // change the caller's tree.
    auto state = preset.state.createCopy();
    state.setProperty (categoryProperty, preset.category, nullptr);
    state.setProperty (descriptionProperty, preset.description, nullptr);
    juce::MemoryBlock blob;
    StateCodec::write (state, blob);
    return blob;
}

PresetRead read (const void* data, int sizeInBytes, const juce::String& name)
{
    auto decoded = StateCodec::read (data, sizeInBytes);
    if (!decoded.state)
        return refusal (decoded.error);

    auto& state = *decoded.state;
    if (state.getType() != stateType)
        return refusal ("its root element is '" + state.getType().toString() + "', not the instrument's state");

    for (const auto& child : state)
        if (child.hasType (parameterType))
            if (const auto problem = problemWith (child); problem.isNotEmpty())
                return refusal (problem);

    Preset preset { name, state[categoryProperty].toString(), state[descriptionProperty].toString(), state };
    // Both texts must be read before this: preset.state and state share one tree, so a property
    // removed here is gone from both.
    preset.state.removeProperty (categoryProperty, nullptr);
    preset.state.removeProperty (descriptionProperty, nullptr);
    return { preset, {} };
}

Preset fromFactory (const FactoryPreset& factory)
{
    Preset preset { factory.name, factory.category, factory.description, juce::ValueTree (stateType) };
    for (const auto& setting : factory.settings)
        preset.state.appendChild (parameterChild (setting.parameterId, setting.rawValue), nullptr);

    const auto blob = write (preset);
    auto read = PresetCodec::read (blob.getData(), (int)blob.getSize(), preset.name);
    jassert (read.preset); // a factory preset names only the table's parameters, within range
    // Where assertions are compiled out, a refused factory preset is still returned, as built from
    // its entry.
    return read.preset ? *read.preset : preset;
}

Preset fromState (const juce::ValueTree& parameterState, const juce::String& name, const juce::String& category, const juce::String& description)
{
    Preset preset { name, category, description, juce::ValueTree (stateType) };
    for (const auto& row : parameterTable())
    {
        if (row.presetAgnostic)
            continue;
        // A parameter the state does not mention is stored at its default. Ranges are not checked
        // here; read does that when the preset comes back from a file.
        const auto child = parameterState.getChildWithProperty (idProperty, juce::String (row.id));
        preset.state.appendChild (parameterChild (row.id, child.isValid() ? (float)child[valueProperty] : row.defaultValue), nullptr);
    }
    return preset;
}
} // namespace PresetCodec
} // namespace dunmere
