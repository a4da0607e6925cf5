#include "engine/playing/FingeringPlanner.h"

namespace dunmere
{
namespace
{
constexpr int positionCount = FrettingHand::highestPosition + 1; // 0 unused: positions count from fret 1
constexpr float unreachable = 1e9f;

struct Group
{
    size_t first = 0;
    int count = 0;
    std::array<int, FrettingHand::maxChordNotes> ascending {};
    std::array<size_t, FrettingHand::maxChordNotes> noteIndex {}; // into the performance, for each ascending note
};
} // namespace

void planFingering (std::vector<PlannedNote>& notes, const FrettingHand::StringSetups& setups)
{
    // The chords: notes sharing an onset; beyond six notes the bank places them.
    std::vector<Group> groups;
    for (size_t i = 0; i < notes.size();)
    {
        auto end = i;
        while (end < notes.size() && notes[end].onsetSample == notes[i].onsetSample)
            ++end;
        for (auto k = i; k < end; ++k)
            notes[k].stringIndex = -1;
        if (end - i <= (size_t)FrettingHand::maxChordNotes)
        {
            Group group { i, (int)(end - i), {}, {} };
            // Ascending, by insertion: a chord has six notes at most.
            for (int k = 0; k < group.count; ++k)
            {
                const auto index = i + (size_t)k;
                auto at = k;
                for (; at > 0 && group.ascending[(size_t)at - 1] > notes[index].note; --at)
                {
                    group.ascending[(size_t)at] = group.ascending[(size_t)at - 1];
                    group.noteIndex[(size_t)at] = group.noteIndex[(size_t)at - 1];
                }
                group.ascending[(size_t)at] = notes[index].note;
                group.noteIndex[(size_t)at] = index;
            }
            groups.push_back (group);
        }
        i = end;
    }

    // How each chord is held at each position; a chord no position holds is left to the bank.
    const std::array<float, stringCount> freeStrings {};
    std::vector<std::array<FrettingHand::ChordAtPosition, positionCount>> held;
    std::vector<Group> playable;
    for (const auto& group : groups)
    {
        std::array<FrettingHand::ChordAtPosition, positionCount> atPosition {};
        auto anywhere = false;
        for (int p = 1; p < positionCount; ++p)
        {
            atPosition[(size_t)p] = FrettingHand::holdChordAt (group.ascending.data(), group.count, setups, freeStrings, p);
            anywhere = anywhere || atPosition[(size_t)p].cost < unreachable;
        }
        if (anywhere)
        {
            held.push_back (atPosition);
            playable.push_back (group);
        }
    }
    groups = playable;
    if (groups.empty())
        return;

    // cost[g][p]: the cheapest way to play chords 0..g with the hand at p for
    // chord g. A chord of open strings costs the same at every position, so
    // the hand stays where it was.
    std::vector<std::array<float, positionCount>> cost (groups.size());
    std::vector<std::array<int, positionCount>> cameFrom (groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        for (int p = 1; p < positionCount; ++p)
        {
            auto best = unreachable;
            auto from = p;
            if (g == 0)
                best = 0.0f;
            else
                for (int q = 1; q < positionCount; ++q)
                {
                    const auto moved = cost[g - 1][(size_t)q] + FrettingHand::shiftCostBetween (q, p);
                    if (moved < best)
                    {
                        best = moved;
                        from = q;
                    }
                }
            cost[g][(size_t)p] = held[g][(size_t)p].cost >= unreachable ? unreachable : best + held[g][(size_t)p].cost;
            cameFrom[g][(size_t)p] = from;
        }
    }

    // Back from the cheapest end.
    auto p = 1;
    for (int q = 2; q < positionCount; ++q)
        if (cost.back()[(size_t)q] < cost.back()[(size_t)p])
            p = q;
    for (auto g = groups.size(); g-- > 0;)
    {
        const auto& group = groups[g];
        if (cost[g][(size_t)p] < unreachable)
            for (int k = 0; k < group.count; ++k)
                notes[group.noteIndex[(size_t)k]].stringIndex = held[g][(size_t)p].strings[(size_t)k];
        p = cameFrom[g][(size_t)p];
    }
}
} // namespace dunmere
