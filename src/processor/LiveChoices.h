#pragma once

#include "engine/Vocabulary.h"

#include <algorithm>
#include <atomic>

namespace dunmere
{
// The three choices the audio thread plays with: the pickup, the articulation
// and auto sustain. They mirror their parameters, and keyswitches change them
// first, asking for the parameter to follow (the write-back) on the message
// thread. Every store is one sequentially consistent exchange; every reader
// gets the indices clamped to their tables, a negative value counting as 0.
class LiveChoices
{
public:
    enum WriteBack : int
    {
        pickupWriteBack = 1,
        articulationWriteBack = 2
    };

    int pickup() const { return std::clamp (currentPickup.load(), 0, Pickup::count - 1); }
    int articulation() const { return std::clamp (currentArticulation.load(), 0, Articulation::count - 1); }
    bool autoSustain() const { return currentAutoSustain.load(); }

    void setPickup (int index) { currentPickup.exchange (index); }
    void setArticulation (int index) { currentArticulation.exchange (index); }
    void setAutoSustain (bool on) { currentAutoSustain.exchange (on); }

    // Audio thread: a keyswitch's choice waits for its parameter to follow.
    void requestWriteBack (WriteBack choice) { pendingWriteBack.fetch_or (choice); }
    // Message thread: the choices waiting since the last call, as WriteBack bits.
    int takeWriteBackRequests() { return pendingWriteBack.exchange (0); }
    bool hasWriteBackRequests() const { return pendingWriteBack.load() != 0; }
    int waitingWriteBacks() const { return pendingWriteBack.load(); }

private:
    std::atomic<int> currentPickup { Pickup::bridge };
    std::atomic<int> currentArticulation { Articulation::sustain };
    std::atomic<bool> currentAutoSustain { false };
    std::atomic<int> pendingWriteBack { 0 };
};
} // namespace dunmere
