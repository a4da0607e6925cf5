#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace dunmere
{
// Which MIDI controllers move which parameters: a controller number (0-127)
// to a row of the parameter table (or to one of the two playing controls that
// are no parameter: finger vibrato on every string, expression), 7-bit or, for controllers 0-31 whose
// partner n+32 was seen right after learning, 14-bit. Empty by default, so
// every controller the instrument ignores stays ignored. Controllers with a
// fixed meaning (bank select, data entry, the parameter-number controllers,
// the channel-mode messages) cannot be mapped.
//
// Every entry is one atomic: the message thread maps and forgets while the
// audio thread reads, with no lock and no allocation.
class MidiMap
{
public:
    static constexpr int controllerCount = 128;

    struct Mapping
    {
        int controller;
        int parameterIndex; // a row of the parameter table, or a playing control below
        bool fine;          // 14-bit: the controller and its partner n+32
    };

    // A controller's position as a share of its range (0..1), for the parameter it moves.
    struct Move
    {
        int parameterIndex;
        float share;
    };

    // The playing controls a controller can move besides the parameters.
    static constexpr int fingerVibrato = 1000; // finger vibrato on every string, as pressure gives one
    static constexpr int expression = 1001;    // a volume after everything else

    static bool isLearnable (int controller);

    // Message thread: the map players expect: the modulation wheel (1) to
    // finger vibrato, expression (11) to the expression volume, the sustain
    // pedal (64) to auto sustain. Other mappings stay.
    void useStandardMap();

    // Any thread. False (and nothing changes) for a controller that cannot be
    // learned or a parameter the table does not have. A controller mapped
    // elsewhere moves to this parameter; the parameter keeps any other controller.
    bool assign (int controller, int parameterIndex, bool fine = false);
    // Any thread: no controller moves the parameter any more.
    void forget (int parameterIndex);
    void clear();
    std::optional<Mapping> mappingOf (int controller) const;
    // The first controller (lowest number) that moves the parameter, if any.
    std::optional<Mapping> mappingFor (int parameterIndex) const;
    bool isEmpty() const;
    // Any thread: how many times an entry changed so far. Learning changes
    // the map on the audio thread and tells nobody; a reader that remembers
    // the count sees from a new one that the map changed.
    uint32_t changeCount() const { return changes.load(); }

    // Message thread: the next learnable controller moved maps to this parameter.
    void learn (int parameterIndex);
    void stopLearning() { learning.store (notLearning); }
    // The parameter waiting for a controller, -1 when none.
    int learningParameter() const { return learning.load(); }

    // Audio thread: a controller message. Learns when asked to; gives the
    // move of a mapped controller, none for any other.
    std::optional<Move> handle (int controller, int value);

    // The map as a child of the saved state, and back. Reading drops every
    // entry that is not a learnable controller mapped to a parameter the
    // table has; a tree of another type gives an empty map.
    static const juce::Identifier treeType;
    juce::ValueTree toTree() const;
    void restore (const juce::ValueTree& tree);

private:
    static constexpr int unmapped = 0;
    static constexpr int fineFlag = 1 << 16;
    static constexpr int notLearning = -1;
    static constexpr int nothingLearned = -1;

    static int encode (int parameterIndex, bool fine) { return (parameterIndex + 1) | (fine ? fineFlag : 0); }
    static std::optional<Mapping> decode (int controller, int entry);
    void store (int controller, int entry);

    std::array<std::atomic<int>, controllerCount> entries {};
    std::atomic<int> learning { notLearning };
    std::atomic<uint32_t> changes { 0 };
    // Audio thread only: the coarse half of every 14-bit controller, and the
    // controller just learned, which its partner's message makes 14-bit.
    std::array<int, controllerCount> coarseValue {};
    int justLearned = nothingLearned;
};
} // namespace dunmere
