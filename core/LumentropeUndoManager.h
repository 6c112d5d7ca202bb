#pragma once

#include "core/KvParamsManager.h"
#include "core/SnapshotBank.h"
#include <array>
#include <bitset>
#include <functional>

/**
    The undo history: a list of whole settings of the automatable values. A change gesture
    that begins after a pause of more than the merge window stores the setting that was
    live before it, once the gesture (or one merged with it) changes a value: a gesture
    that changes nothing leaves the history as it was, its redo steps included. Undo and
    redo move a cursor through those settings, and the store writes them back. Whether
    undo and redo are possible is published in CAN UNDO and CAN REDO.

    A preset load, and a state from the host once the instance has a history of its own,
    is one step of its own (beginStep, endStep): its entry keeps what the load replaced
    beyond the live values (every snapshot bank, the selected preset and whether that had
    been changed), which the store swaps back in when undo or redo crosses the load.

    Threads: message thread (it listens to the store and is driven by the store's commands).
*/
class LumentropeUndoManager  : public KvParamsManager::AutomatableParamListener
{
public:
    static constexpr int numValues = 86;
    using Entry = std::array<float, numValues>;

    /** What a whole-state load replaced besides the live values: the state on the other
        side of the load from wherever the cursor stands. */
    struct OtherSide
    {
        SnapshotBank::Banks banks {};
        juce::var selectedPreset;
        bool presetModified = false;
    };

    explicit LumentropeUndoManager (KvParamsManager& owner, int mergeWindowMs = 500, int capacity = 33);
    ~LumentropeUndoManager() override;

    void automatableParamChanged (int paramIndex, float value) override;
    void automatableParamGestureChanged (int paramIndex, bool starting) override;

    /** Move the cursor one entry; when that crosses a whole-state load, the state kept on
        its other side comes back, for the store to swap with its own; else null. */
    OtherSide* undo();
    OtherSide* redo();
    void finishRestore();

    /** Brackets a whole-state change that is to be one step of its own: the entry before it
        keeps the state from before it, whatever the merge window says, and gestures inside
        the bracket open no entry of their own. endStep is told whether the change changed
        anything (no entry is made otherwise) and takes what it replaced besides the values.
    */
    void beginStep();
    void endStep (bool changedAnything, std::unique_ptr<OtherSide> replaced);

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    bool isRestoring() const noexcept               { return restoring; }

    float getEntryValue (int paramIndex) const;
    int getNumEntries() const noexcept              { return entries.size(); }
    int getCurrentIndex() const noexcept            { return index; }

    /** Replaces the millisecond counter (tests drive time by hand); restarts the pause from now. */
    void setClock (std::function<juce::uint32()> newClock);

private:
    struct Step
    {
        Entry values {};
        std::unique_ptr<OtherSide> otherSide;   // set when a whole-state load led into this entry
    };

    void publish();
    void commitPendingStep();
    juce::uint32 now() const;

    KvParamsManager& owner;
    const int mergeWindowMs;
    const int capacity;
    int gestureDepth = 0;
    bool restoring = false;
    int index = 0;
    juce::int64 lastGestureTime = 0;
    juce::OwnedArray<Step> entries;

    // A gesture opened a new step that waits for its first change before it becomes an
    // entry; a bracketed whole-state change is under way; it made its entry; the next
    // gesture starts a step whatever the merge window says.
    bool pendingStep = false;
    bool insideStep = false;
    bool committedInsideStep = false;
    bool separateNextGesture = false;

    // Which indices have a gesture start that was counted, so that an end arriving while a
    // restore is pending still balances it.
    std::bitset<numValues> countedGestures;
    std::function<juce::uint32()> clock;

    JUCE_DECLARE_NON_COPYABLE (LumentropeUndoManager)
};
