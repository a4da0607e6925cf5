/*
 * Turns MIDI controller values into moves of a parameter or playing control, each a target with a
 * share of 0 to 1. One entry per controller holds its target; learning, the standard map and
 * restored states all set entries through assign(), which refuses controllers with a fixed
 * meaning. handle() settles any learning first and then looks the controller up, so the message
 * that teaches a mapping also moves its target. It remembers the last coarse value and the
 * controller just learned between calls, so messages must reach it in the order they were played.
 */
#include "MidiMap.h"

#include "ParameterTable.h"

namespace dunmere
{
namespace
{
constexpr int bankSelect = 0;
constexpr int dataEntry = 6;
constexpr int fineOffset = 32; // controller n+32 carries the low seven bits of controller n
constexpr int lastCoarseController = 31;
constexpr int dataIncrement = 96;
constexpr int lastParameterNumberController = 101; // 98-99 NRPN, 100-101 RPN
constexpr int firstChannelModeController = 120;    // all sound off, reset, local, all notes off, omni, mono, poly
constexpr float largestCoarseValue = 127.0f;
// Both halves at their top: 127 * 128 + 127.
constexpr float largestFineValue = 16383.0f;
constexpr int valuesPerCoarseStep = 128;

// These identifiers and the two control names below are the saved format; renaming one would keep
// existing saved maps from being read back.
const juce::Identifier controllerType ("Controller");
const juce::Identifier numberProperty ("number");
const juce::Identifier parameterProperty ("parameter");
const juce::Identifier fineProperty ("fine");

constexpr int modulationWheel = 1;
constexpr int expressionController = 11;
constexpr int sustainPedal = 64;
constexpr const char* fingerVibratoName = "finger_vibrato";
constexpr const char* expressionName = "expression";

bool isTarget (int index) { return (index >= 0 && index < (int)parameterTable().size()) || index == MidiMap::fingerVibrato || index == MidiMap::expression; }

// The target must have passed isTarget(): after the two playing controls, which have no table row,
// it indexes the table unchecked.
juce::String nameOf (int target)
{
    if (target == MidiMap::fingerVibrato)
        return fingerVibratoName;
    if (target == MidiMap::expression)
        return expressionName;
    return parameterTable()[(size_t)target].id;
}

// A parameter's ID or a playing control's name as saved: its target, or none.
std::optional<int> targetNamed (const juce::String& name)
{
    if (name == fingerVibratoName)
        return MidiMap::fingerVibrato;
    if (name == expressionName)
        return MidiMap::expression;
    if (const auto* row = findParameterRow (name.toStdString()))
        return (int)(row - parameterTable().data());
    return std::nullopt;
}

// A controller number as saved: a whole number 0-127 written as digits.
std::optional<int> controllerNumber (const juce::var& value)
{
    const auto text = value.toString().trim();
    // Three digits at most keep the number from overflowing. "-1" and "1.5" fail here, while "999"
    // passes and is turned away by the range test below.
    if (text.isEmpty() || text.length() > 3 || !text.containsOnly ("0123456789"))
        return std::nullopt;
    const auto number = text.getIntValue();
    return number < MidiMap::controllerCount ? std::optional<int> (number) : std::nullopt;
}
} // namespace

const juce::Identifier MidiMap::treeType ("MidiMap");

// Leaves out 0 and 32, 6 and 38, 96 to 101, and 120 up, since these select banks, carry parameter
// numbers and data, or switch channel modes. 102 to 119 remain learnable.
bool MidiMap::isLearnable (int controller)
{
    if (controller < 0 || controller >= controllerCount)
        return false;
    if (controller == bankSelect || controller == bankSelect + fineOffset || controller == dataEntry || controller == dataEntry + fineOffset)
        return false;
    return controller < dataIncrement || (controller > lastParameterNumberController && controller < firstChannelModeController);
}

std::optional<MidiMap::Mapping> MidiMap::decode (int controller, int entry)
{
    if (entry == unmapped)
        return std::nullopt;
    // An entry holds the target plus one beside the fine flag, so with the flag masked off, 5
    // stands for target 4.
    return Mapping { controller, (entry & ~fineFlag) - 1, (entry & fineFlag) != 0 };
}

void MidiMap::store (int controller, int entry)
{
    // The exchange returns the old entry, so storing the same mapping again does not count as a
    // change.
    if (entries[(size_t)controller].exchange (entry) != entry)
        changes.fetch_add (1);
}

// On refusal nothing is altered. A fine request for a controller above 31 still succeeds, but as a
// 7-bit mapping. Other controllers already on the same target keep it.
bool MidiMap::assign (int controller, int parameterIndex, bool fine)
{
    if (!isLearnable (controller) || !isTarget (parameterIndex))
        return false;
    // A 14-bit pair needs its partner to be free of any other meaning.
    const auto pairs = fine && controller <= lastCoarseController && isLearnable (controller + fineOffset);
    store (controller, encode (parameterIndex, pairs));
    // handle() would take the partner for low bits anyway, but a leftover entry would still be
    // found by mappingFor() and saved by toTree().
    if (pairs)
        store (controller + fineOffset, unmapped);
    return true;
}

// Goes through all controllers, since several may share the target; mappingFor() stops at the
// lowest.
void MidiMap::forget (int parameterIndex)
{
    for (int controller = 0; controller < controllerCount; ++controller)
        if (const auto mapping = mappingOf (controller); mapping && mapping->parameterIndex == parameterIndex)
            store (controller, unmapped);
}

void MidiMap::clear()
{
    for (int controller = 0; controller < controllerCount; ++controller)
        store (controller, unmapped);
    stopLearning();
}

std::optional<MidiMap::Mapping> MidiMap::mappingOf (int controller) const
{
    if (controller < 0 || controller >= controllerCount)
        return std::nullopt;
    return decode (controller, entries[(size_t)controller].load());
}

std::optional<MidiMap::Mapping> MidiMap::mappingFor (int parameterIndex) const
{
    for (int controller = 0; controller < controllerCount; ++controller)
        if (const auto mapping = mappingOf (controller); mapping && mapping->parameterIndex == parameterIndex)
            return mapping;
    return std::nullopt;
}

bool MidiMap::isEmpty() const
{
    for (const auto& entry : entries)
        if (entry.load() != unmapped)
            return false;
    return true;
}

void MidiMap::useStandardMap()
{
    assign (modulationWheel, fingerVibrato);
    assign (expressionController, expression);
    if (const auto* row = findParameterRow ("auto_sustain"))
        assign (sustainPedal, (int)(row - parameterTable().data()));
}

// An index that is no target cancels a learning in progress.
void MidiMap::learn (int parameterIndex) { learning.store (isTarget (parameterIndex) ? parameterIndex : notLearning); }

std::optional<MidiMap::Move> MidiMap::handle (int controller, int value)
{
    if (controller < 0 || controller >= controllerCount)
        return std::nullopt;

    // The partner of the controller just learned, moved next, makes the pair 14-bit.
    const auto learned = std::exchange (justLearned, nothingLearned);
    if (learned != nothingLearned && controller == learned + fineOffset)
        if (const auto mapping = mappingOf (learned); mapping && !mapping->fine)
            assign (learned, mapping->parameterIndex, true);

    // The exchange lets one message use up the request. If the target changed since the load, it
    // fails and this message teaches nothing. Controllers that can't be learned leave the request
    // waiting.
    if (auto waiting = learning.load(); waiting != notLearning && isLearnable (controller) && learning.compare_exchange_strong (waiting, notLearning))
    {
        // The partner of a 14-bit pair learns its coarse half.
        const auto partnerOfFine = controller > lastCoarseController && controller <= lastCoarseController + fineOffset &&
                                   mappingOf (controller - fineOffset).has_value() && mappingOf (controller - fineOffset)->fine;
        if (!partnerOfFine)
        {
            assign (controller, waiting);
            if (controller <= lastCoarseController)
                justLearned = controller;
        }
    }

    if (controller > lastCoarseController && controller <= lastCoarseController + fineOffset)
        if (const auto coarse = mappingOf (controller - fineOffset); coarse && coarse->fine)
        {
            // With controller 11 last at 64, a 5 on 43 gives 64 * 128 + 5 = 8197, a share of about
            // 0.5003.
            const auto fineValue = coarseValue[(size_t)(controller - fineOffset)] * valuesPerCoarseStep + value;
            return Move { coarse->parameterIndex, (float)fineValue / largestFineValue };
        }

    const auto mapping = mappingOf (controller);
    if (!mapping)
        return std::nullopt;
    // Kept for a 7-bit mapping too: the partner that comes next makes it 14-bit.
    coarseValue[(size_t)controller] = value;
    // A 7-bit mapping reaches 1.0 at 127. In a pair, coarse 127 alone gives 16256 / 16383, about
    // 0.992, and the fine half brings the rest.
    if (!mapping->fine)
        return Move { mapping->parameterIndex, (float)value / largestCoarseValue };

    // A new coarse value starts its low bits at zero.
    return Move { mapping->parameterIndex, (float)(value * valuesPerCoarseStep) / largestFineValue };
}

juce::ValueTree MidiMap::toTree() const
{
    juce::ValueTree tree (treeType);
    for (int controller = 0; controller < controllerCount; ++controller)
        if (const auto mapping = mappingOf (controller))
        {
            juce::ValueTree child (controllerType);
            child.setProperty (numberProperty, controller, nullptr);
            // Saved by name rather than index, so a map survives reordering of the parameter
            // table.
            child.setProperty (parameterProperty, nameOf (mapping->parameterIndex), nullptr);
            child.setProperty (fineProperty, mapping->fine ? 1 : 0, nullptr);
            tree.appendChild (child, nullptr);
        }
    return tree;
}

void MidiMap::restore (const juce::ValueTree& tree)
{
    // Cleared before the type check, so a state without a map leaves this one empty instead of
    // keeping the previous mappings.
    clear();
    if (!tree.hasType (treeType))
        return;

    for (const auto& child : tree)
    {
        if (!child.hasType (controllerType))
            continue;
        const auto controller = controllerNumber (child[numberProperty]);
        const auto target = targetNamed (child[parameterProperty].toString());
        // An unknown name or bad number skips that child alone. If two children name the same
        // controller, the later one wins.
        if (controller && target)
            assign (*controller, *target, child[fineProperty].toString().trim() == "1");
    }
}
} // namespace dunmere
