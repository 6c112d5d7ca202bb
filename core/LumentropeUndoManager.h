#pragma once

#include "core/KvParamsManager.h"
#include <array>
#include <bitset>
#include <functional>

/**
    The undo history: a list of whole settings of the automatable values. A change gesture
    that begins after a pause of more than the merge window stores the setting that was
    live before it; undo and redo move a cursor through those settings, and the store
    writes them back. Whether undo and redo are possible is published in CAN UNDO and
    CAN REDO.

    Threads: message thread (it listens to the store and is driven by the store's commands).
*/
class LumentropeUndoManager  : public KvParamsManager::AutomatableParamListener
{
public:
    static constexpr int numValues = 86;
    using Entry = std::array<float, numValues>;

    explicit LumentropeUndoManager (KvParamsManager& owner, int mergeWindowMs = 500, int capacity = 33);
    ~LumentropeUndoManager() override;

    void automatableParamChanged (int paramIndex, float value) override;
    void automatableParamGestureChanged (int paramIndex, bool starting) override;

    void undo();
    void redo();
    void finishRestore();

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    bool isRestoring() const noexcept               { return restoring; }

    float getEntryValue (int paramIndex) const;
    int getNumEntries() const noexcept              { return entries.size(); }
    int getCurrentIndex() const noexcept            { return index; }

    /** Replaces the millisecond counter (tests drive time by hand); restarts the pause from now. */
    void setClock (std::function<juce::uint32()> newClock);

private:
    void publish();
    juce::uint32 now() const;

    KvParamsManager& owner;
    const int mergeWindowMs;
    const int capacity;
    int gestureDepth = 0;
    bool restoring = false;
    int index = 0;
    juce::int64 lastGestureTime = 0;
    juce::OwnedArray<Entry> entries;

    // Which indices have a gesture start that was counted, so that an end arriving while a
    // restore is pending still balances it.
    std::bitset<numValues> countedGestures;
    std::function<juce::uint32()> clock;

    JUCE_DECLARE_NON_COPYABLE (LumentropeUndoManager)
};
