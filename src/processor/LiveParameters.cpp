#include "LiveParameters.h"

#include "ParameterIds.h"

#include <algorithm>

namespace dunmere
{
LiveParameters::LiveParameters (Sources sourcesInTableOrder) :
    sources (std::move (sourcesInTableOrder)),
    table (parameterTable())
{
    sources.resize (table.size(), nullptr);
    waitingPickup.row = findParameterRow (ParameterIds::pickup);
    waitingArticulation.row = findParameterRow (ParameterIds::articulation);
    blockValues = now();
}

ParameterSnapshot LiveParameters::now() const
{
    ParameterSnapshot values;
    for (size_t i = 0; i < table.size(); ++i)
        table[i].read (sources[i] != nullptr ? sources[i]->load() : table[i].defaultValue, values);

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

        write (waiting->row->id, index);
        // A keyswitch that chose again meanwhile stays waiting for the next call.
        waiting->index.compare_exchange_strong (index, noChoice);
    }
}

void LiveParameters::dropKeyswitchChoice (KeyswitchChoice choice) { waitingFor (choice).index.exchange (noChoice); }
} // namespace dunmere
