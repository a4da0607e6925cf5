#pragma once

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/Engine.h"

namespace dunmere
{
// Where the fingers are, for the editor's guitar picture: per string the
// position in frets from the nut (fractional while a glide runs; negative
// when the string is let down below its nut note), whether the string sounds
// slackened (below its nut note, or tuned below its standard note) and how
// strongly it sounds. The audio thread publishes once per block, the editor reads.
class PublishedFingering
{
public:
    struct StringFinger
    {
        float fret = 0.0f;
        float level = 0.0f; // 0 = silent
        bool slackened = false;
    };

    void publish (const StringBank& bank)
    {
        for (int s = 0; s < stringCount; ++s)
        {
            const auto& voice = bank.voices[(size_t)s];
            const auto i = (size_t)s;
            fret[i].store (voice.note.active ? (float)voice.fingerPositionFromNut() : 0.0f);
            level[i].store (voice.note.active ? std::min (1.0f, voice.swingLevel()) : 0.0f);
            slackened[i].store (voice.note.active && (voice.note.number < voice.setup.nutNote || voice.setup.nutNote < openNote (s)));
        }
    }

    void clear()
    {
        for (int s = 0; s < stringCount; ++s)
        {
            fret[(size_t)s].store (0.0f);
            level[(size_t)s].store (0.0f);
            slackened[(size_t)s].store (false);
        }
    }

    StringFinger read (int stringIndex) const
    {
        const auto i = (size_t)stringIndex;
        return { fret[i].load(), level[i].load(), slackened[i].load() };
    }

private:
    std::array<std::atomic<float>, stringCount> fret {};
    std::array<std::atomic<float>, stringCount> level {};
    std::array<std::atomic<bool>, stringCount> slackened {};
};
} // namespace dunmere
