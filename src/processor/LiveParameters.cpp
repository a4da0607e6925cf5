/*
 * Lays keyswitch choices and controller moves over the parameters' own values until those catch
 * up. In now() a controller move beats the source value, and a keyswitch choice beats both. The
 * audio thread records each change twice, in an atomic for all readers and in blockValues for the
 * block in progress; the write-back calls then carry the atomics to the parameters.
 */
#include "LiveParameters.h"

#include "ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dunmere
{
LiveParameters::LiveParameters (Sources sourcesInTableOrder) :
    sources (std::move (sourcesInTableOrder)),
    table (parameterTable()),
    movedByController (table.size())
{
    // A stored 0 would count as a move to 0, so the slots must be NaN before now() first reads
    // them below.
    dropControllerMoves();
    // Pads a short list with nullptr, which now() reads as the default, and keeps the index in
    // step with the table.
    sources.resize (table.size(), nullptr);
    waitingPickup.row = findParameterRow (ParameterIds::pickup);
    waitingArticulation.row = findParameterRow (ParameterIds::articulation);
    blockValues = now();
}

ParameterSnapshot LiveParameters::now() const
{
    ParameterSnapshot values;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto moved = movedByController[i].load();
        table[i].read (!std::isnan (moved) ? moved : sources[i] != nullptr ? sources[i]->load() : table[i].defaultValue, values);
    }

    if (const auto pickup = waitingPickup.index.load(); pickup != noChoice)
        values.pickup = pickup;
    if (const auto articulation = waitingArticulation.index.load(); articulation != noChoice)
        values.articulation = articulation;
    return values;
}

const ParameterSnapshot& LiveParameters::readBlock()
{
    blockValues = now();
    return blockValues;
}

void LiveParameters::chooseByKeyswitch (KeyswitchChoice choice, int index)
{
    auto& waiting = waitingFor (choice);
    const auto chosen = std::clamp (index, 0, (int)waiting.row->end);
    waiting.index.exchange (chosen);
    (choice == KeyswitchChoice::pickup ? blockValues.pickup : blockValues.articulation) = chosen;
}

void LiveParameters::writeBackKeyswitchChoices (const std::function<void (const char*, int)>& write)
{
    for (auto* waiting : { &waitingPickup, &waitingArticulation })
    {
        auto index = waiting->index.load();
        if (index == noChoice)
            continue;

        // Written before the wait is cleared: the other way round, a block in between could read
        // the parameter's old value.
        write (waiting->row->id, index);
        // A keyswitch that chose again meanwhile stays waiting for the next call.
        waiting->index.compare_exchange_strong (index, noChoice);
    }
}

void LiveParameters::moveByController (int rowIndex, float share)
{
    if (rowIndex < 0 || rowIndex >= (int)table.size())
        return;

    // On the parameter's steps, as the parameter itself would hold it.
    const auto& row = table[(size_t)rowIndex];
    const auto span = row.end - row.start;
    // With a range of 0 to 10 in steps of 0.5, a share of 0.33 gives 6.6 steps, rounded to 7, so
    // 3.5. The clamp below matters when steps don't fill the range: 0 to 1 by 0.6 rounds up to 1.2
    // and is held at 1.
    const auto steps = row.step > 0.0f ? std::round (std::clamp (share, 0.0f, 1.0f) * span / row.step) : std::clamp (share, 0.0f, 1.0f) * span;
    const auto rawValue = std::clamp (row.start + (row.step > 0.0f ? steps * row.step : steps), row.start, row.end);
    movedByController[(size_t)rowIndex].store (rawValue);
    row.read (rawValue, blockValues);
}

void LiveParameters::writeBackControllerMoves (const std::function<void (const char*, float)>& write)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto rawValue = movedByController[i].load();
        if (std::isnan (rawValue))
            continue;

        write (table[i].id, rawValue);
        // A controller that moved again meanwhile stays waiting for the next call.
        movedByController[i].compare_exchange_strong (rawValue, std::numeric_limits<float>::quiet_NaN());
    }
}

void LiveParameters::dropControllerMoves()
{
    for (auto& moved : movedByController)
        moved.store (std::numeric_limits<float>::quiet_NaN());
}

void LiveParameters::dropKeyswitchChoice (KeyswitchChoice choice) { waitingFor (choice).index.exchange (noChoice); }
} // namespace dunmere
