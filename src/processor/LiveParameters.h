#pragma once

#include "ParameterTable.h"

#include <atomic>
#include <functional>
#include <vector>

namespace dunmere
{
// The one door between the parameters and the audio thread. The audio thread
// reads every parameter once per block into a typed snapshot; a keyswitch
// changes the pickup or the articulation in that snapshot at once and asks
// for its parameter to follow on the message thread (the write-back). Until
// the parameter follows, the keyswitch's choice is what every reader gets. A
// choice made on the message thread (the editor, a restored state) drops a
// waiting one. Nothing here locks or allocates after construction; every
// shared value is one atomic.
class LiveParameters
{
public:
    enum class KeyswitchChoice
    {
        pickup,
        articulation
    };

    // The raw values the parameter tree keeps, in the table's order;
    // whatever owns such atomics can stand in for the tree. A missing one
    // reads as its parameter's default.
    using Sources = std::vector<const std::atomic<float>*>;

    explicit LiveParameters (Sources sourcesInTableOrder);

    // Audio thread, at the start of every block (or before the first): reads
    // every parameter into the block's snapshot.
    const ParameterSnapshot& readBlock();
    // The snapshot the current block plays with.
    const ParameterSnapshot& block() const { return blockValues; }

    // Audio thread: a keyswitch chose; this block plays with it from now on.
    void chooseByKeyswitch (KeyswitchChoice choice, int index);

    // Any thread: the values as they stand now, read the way a block reads them.
    ParameterSnapshot now() const;
    int pickup() const { return now().pickup; }
    int articulation() const { return now().articulation; }
    bool autoSustain() const { return now().autoSustain; }
    Tuning::Index tuning() const { return now().tuning; }
    int capo() const { return now().capoFret; }

    // Message thread: hands every keyswitch choice still waiting to write
    // (parameter ID, index), once each, the latest one of each kind.
    void writeBackKeyswitchChoices (const std::function<void (const char* parameterId, int index)>& write);
    // Message thread: a choice made there wins over a waiting keyswitch's.
    void dropKeyswitchChoice (KeyswitchChoice choice);

    // Audio thread: a mapped MIDI controller moved the parameter of that row
    // to a share (0..1) of its range; this block plays with it from now on,
    // and every reader gets it until the parameter follows.
    void moveByController (int rowIndex, float share);
    // Message thread: hands every controller move still waiting to write
    // (parameter ID, raw value), once each, the latest one of each parameter.
    void writeBackControllerMoves (const std::function<void (const char* parameterId, float rawValue)>& write);
    // Message thread: a state or preset restored there wins over waiting moves.
    void dropControllerMoves();

private:
    struct Waiting
    {
        const ParameterRow* row = nullptr; // the parameter it stands for
        std::atomic<int> index { noChoice };
    };

    static constexpr int noChoice = -1;

    Waiting& waitingFor (KeyswitchChoice choice) { return choice == KeyswitchChoice::pickup ? waitingPickup : waitingArticulation; }

    Sources sources;
    const std::vector<ParameterRow>& table;
    // A raw value per row that a controller moved and its parameter has not
    // yet followed; NaN for none.
    std::vector<std::atomic<float>> movedByController;
    Waiting waitingPickup, waitingArticulation;
    ParameterSnapshot blockValues;
};
} // namespace dunmere
