/*
 * Feeds one repeatable pseudo-random stream of operations to the real log and to a plain model of
 * it, and fails at the first difference. The model keeps open notes in a fixed array of slots and
 * moves each into a growing list when it ends. Both sides get the same clock value before an
 * operation and the same arguments for it. Open slots are compared after every operation, finished
 * notes at the end of each case.
 */
#include "engine/playing/NotePlacementLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace dunmere
{
namespace
{
// The log's rules taken literally, every question answered by a look at every
// slot: the answers the log must give, however it finds them.
struct EverySlotLog
{
    struct Slot
    {
        PlacedNote placed;
        bool inUse = false;
        // Zero means no slide-off has been set; any other value is the sample at which the slide
        // ends.
        uint64_t endsAt = 0;
    };
    uint64_t now = 0;
    std::array<Slot, NotePlacementLog::openCapacity> slots {};
    std::vector<PlacedNote> finished;

    bool isSample (const Slot& slot) const { return slot.placed.how == NoteStart::sample; }
    void finish (Slot& slot, uint64_t endSample)
    {
        auto placed = slot.placed;
        placed.endSample = std::max (placed.onsetSample, endSample);
        finished.push_back (placed);
        slot.inUse = false;
    }
    // A slide's end counts only once the clock has reached it: with endsAt 150, a note cut at 120
    // ends at 120, and one cut at 400 ends at 150.
    uint64_t endOf (const Slot& slot) const { return slot.endsAt != 0 ? std::min (slot.endsAt, now) : now; }
    void add (const PlacedNote& placed)
    {
        // The lowest free index is taken, which matters because the test compares slots by index.
        auto free = std::find_if (slots.begin(), slots.end(), [] (const Slot& s) { return !s.inUse; });
        if (free == slots.end())
        {
            // With all slots taken the earliest onset gives way; among equal onsets min_element
            // returns the first, so a flood at one moment evicts the lowest index.
            free = std::min_element (slots.begin(), slots.end(), [] (const Slot& a, const Slot& b) { return a.placed.onsetSample < b.placed.onsetSample; });
            finish (*free, now);
        }
        *free = { placed, true, 0 };
        // The clock overrides whatever times the caller passed, which is why the test can pass
        // zeros.
        free->placed.onsetSample = now;
        free->placed.endSample = now;
    }
    void endString (int stringIndex)
    {
        for (auto& slot : slots)
            if (slot.inUse && !isSample (slot) && slot.placed.stringIndex == stringIndex)
                finish (slot, endOf (slot));
    }
    void begin (const PlacedNote& placed)
    {
        // Ending the string first keeps at most one open non-sample note per string, and the slot
        // it frees can be reused by add.
        endString (placed.stringIndex);
        add (placed);
    }
    // Takes recordings too, on any string, but passes over sliding notes, whose end is already
    // set.
    void release (int note)
    {
        for (auto& slot : slots)
            if (slot.inUse && slot.placed.note == note && slot.endsAt == 0)
                finish (slot, now);
    }
    void releaseOnString (int stringIndex, int note)
    {
        for (auto& slot : slots)
            if (slot.inUse && !isSample (slot) && slot.placed.stringIndex == stringIndex && slot.placed.note == note && slot.endsAt == 0)
                finish (slot, now);
    }
    // The note stays open after this; a later endString, endAll or eviction finishes it. A second
    // slide-off replaces the fret and end of the first.
    void slideOff (int stringIndex, int endFret, uint64_t endSample)
    {
        for (auto& slot : slots)
            if (slot.inUse && !isSample (slot) && slot.placed.stringIndex == stringIndex)
            {
                slot.placed.endFret = endFret;
                // An end of 0 would read as no slide-off, so it is raised to 1.
                slot.endsAt = std::max<uint64_t> (endSample, 1);
            }
    }
    void endAll()
    {
        for (auto& slot : slots)
            if (slot.inUse)
                finish (slot, endOf (slot));
    }
};

bool same (const PlacedNote& a, const PlacedNote& b)
{
    return a.onsetSample == b.onsetSample && a.endSample == b.endSample && a.note == b.note && a.stringIndex == b.stringIndex && a.startFret == b.startFret &&
           a.endFret == b.endFret && a.velocity == b.velocity && a.articulation == b.articulation && a.how == b.how;
}
} // namespace

// Floods of notes at one moment, recordings enough to fill every slot, keys
// released on a string and everywhere, slide-offs, strings damped and the
// whole log ended: slot by slot and note by note the log answers as a look
// at every slot would.
TEST (NotePlacementLog, AnswersAsALookAtEverySlotWould)
{
    const struct
    {
        const char* name;
        int samplesInEight; // how many of every eight new notes are recordings
        int timeStepEvery;  // the clock moves on after about this many operations
    } cases[] { { "a flood of string notes at one moment", 0, 2000 },
                { "string notes one after another", 0, 1 },
                { "recordings among them, every slot taken", 3, 40 },
                { "mostly recordings", 7, 5 } };

    for (const auto& c : cases)
    {
        NotePlacementLog log;
        EverySlotLog reference;
        uint32_t seed = 7u;
        const auto next = [&seed] (uint32_t range)
        {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat quickly, so the lowest eight are dropped
            // before the remainder is taken.
            return (int)((seed >> 8) % range);
        };
        uint64_t now = 0;
        for (int step = 0; step < 6000; ++step)
        {
            if (next ((uint32_t)c.timeStepEvery) == 0)
            {
                // Steps run from 0 to 49 samples, so the clock may stand still but never goes
                // back.
                now += (uint64_t)next (50);
                log.setTime (now);
                reference.now = now;
            }
            const auto s = next (stringCount);
            const auto note = 40 + next (30);
            // Out of 100 draws about 60 start notes, 15 release a key, 10 release on a string, 7
            // end a string, 7 slide off and 1 ends everything.
            const auto operation = next (100);
            if (operation < 60)
            {
                const auto sample = next (8) < c.samplesInEight;
                // Braced initialisers are evaluated left to right, so the draws inside keep a
                // fixed order.
                const PlacedNote placed {
                    0, 0, note, s, next (22), next (22), (float)next (128) / 127.0f, next (9), sample ? NoteStart::sample : NoteStart::picked
                };
                if (sample)
                {
                    log.beginSample (placed);
                    reference.add (placed);
                }
                else
                {
                    log.begin (placed);
                    reference.begin (placed);
                }
            }
            else if (operation < 75)
            {
                log.release (note);
                reference.release (note);
            }
            else if (operation < 85)
            {
                log.releaseOnString (s, note);
                reference.releaseOnString (s, note);
            }
            else if (operation < 92)
            {
                log.endString (s);
                reference.endString (s);
            }
            else if (operation < 99)
            {
                const auto end = now + (uint64_t)next (200);
                const auto fret = next (22);
                log.slideOff (s, fret, end);
                reference.slideOff (s, fret, end);
            }
            else
            {
                log.endAll();
                reference.endAll();
            }

            ASSERT_EQ (log.finishedCount(), reference.finished.size()) << c.name << " step " << step;
            for (int k = 0; k < NotePlacementLog::openCapacity; ++k)
            {
                const auto& slot = reference.slots[(size_t)k];
                ASSERT_EQ (log.isOpen (k), slot.inUse) << c.name << " step " << step << " slot " << k;
                if (slot.inUse)
                    ASSERT_TRUE (same (log.openNotes()[k], slot.placed)) << c.name << " step " << step << " slot " << k;
            }
        }
        const auto total = reference.finished.size();
        // More notes must finish than the log's finished capacity, or the loop below would start
        // before index zero.
        ASSERT_GT (total, (size_t)NotePlacementLog::finishedCapacity) << c.name;
        // Indices count from the first note ever finished: with a capacity of 4 and 10 finished,
        // notes 6 to 9 are compared.
        for (auto i = total - NotePlacementLog::finishedCapacity; i < total; ++i)
            ASSERT_TRUE (same (*log.finished (i), reference.finished[i])) << c.name << " finished note " << i;
    }
}
} // namespace dunmere
