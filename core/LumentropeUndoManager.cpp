/*
 * Records edits as complete copies of the values, with a cursor, index, on the entry that mirrors
 * the live setting. A gesture or bracket only arms a step; the first differing write then copies
 * the current entry and changes the copy. Undo and redo move the cursor and set restoring, after
 * which the store's writes land in the chosen entry until finishRestore is called.
 */
#include "core/LumentropeUndoManager.h"
#include "core/ParameterTables.h"

LumentropeUndoManager::LumentropeUndoManager (KvParamsManager& o, int mergeWindow, int maxEntries)
    : owner (o), mergeWindowMs (mergeWindow), capacity (juce::jmax (1, maxEntries))
{
    // The list is never empty from here on, so the entry at index can be read without a check.
    entries.add (new Step {});
    lastGestureTime = (juce::int64) now();
}

LumentropeUndoManager::~LumentropeUndoManager() = default;

juce::uint32 LumentropeUndoManager::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

void LumentropeUndoManager::setClock (std::function<juce::uint32()> newClock)
{
    clock = std::move (newClock);
    lastGestureTime = (juce::int64) now();
}

// The commit has to come before the write: with 0.2 stored and 0.5 arriving, the old entry keeps
// 0.2 and the copy gets 0.5. With no step armed, the write simply updates the current entry.
void LumentropeUndoManager::automatableParamChanged (int paramIndex, float value)
{
    if (! juce::isPositiveAndBelow (paramIndex, numValues))
        return;

    const auto slot = (size_t) paramIndex;

    // The first real change of a step makes its entry; writes of the value already held
    // (a load's second pass, a gesture that changes nothing) make none.
    if (pendingStep && ! restoring && entries.getUnchecked (index)->values[slot] != value)
        commitPendingStep();

    entries.getUnchecked (index)->values[slot] = value;
}

void LumentropeUndoManager::commitPendingStep()
{
    pendingStep = false;

    if (insideStep)
        committedInsideStep = true;

    // Drops the redo entries: with 5 entries and index 2, entries 3 and 4 go and the new one
    // becomes 3.
    entries.removeRange (index + 1, entries.size() - index - 1);
    auto* step = entries.add (new Step {});
    step->values = entries.getUnchecked (index)->values;
    ++index;

    if (entries.size() > capacity)
    {
        // Removing the oldest entry shifts the others down, so the cursor moves with them. At
        // capacity 33, index 33 becomes 32, leaving 32 undo steps.
        entries.remove (0);
        --index;
    }

    publish();
}

void LumentropeUndoManager::automatableParamGestureChanged (int paramIndex, bool starting)
{
    if (! juce::isPositiveAndBelow (paramIndex, numValues))
        return;

    const auto slot = (size_t) paramIndex;

    if (restoring)
    {
        // The end of a gesture whose start was counted before the restore began still
        // closes it; otherwise the history would stop recording until the next restart.
        if (! starting && countedGestures[slot])
        {
            countedGestures[slot] = false;
            gestureDepth = juce::jmax (0, gestureDepth - 1);
        }

        return;
    }

    if (! followerGesture)
    {
        const auto time = (juce::int64) now();

        // A new step; it becomes an entry at its first change (commitPendingStep).
        if (gestureDepth == 0 && ! insideStep && (separateNextGesture || time - lastGestureTime > mergeWindowMs))
        {
            pendingStep = true;
            separateNextGesture = false;
        }

        lastGestureTime = time;
    }

    if (starting)
    {
        // A repeated start for the same index counts once, keeping gestureDepth equal to the
        // number of marked indices.
        if (! countedGestures[slot])
        {
            countedGestures[slot] = true;
            ++gestureDepth;
        }
    }
    else if (countedGestures[slot])
    {
        countedGestures[slot] = false;
        gestureDepth = juce::jmax (0, gestureDepth - 1);
    }

    publish();
}

void LumentropeUndoManager::automatableParamGestureChangedBy (void* source, int paramIndex, bool starting)
{
    // The flag applies to this call alone and then returns to its previous value. Without a
    // predicate, no source is a follower.
    const juce::ScopedValueSetter<bool> following (followerGesture, isFollower != nullptr && isFollower (source));
    AutomatableParamListener::automatableParamGestureChangedBy (source, paramIndex, starting);
}

void LumentropeUndoManager::setFollowers (std::function<bool (void*)> isFollowerSource)
{
    isFollower = std::move (isFollowerSource);
}

// restoring is set even when there is nothing to undo, so finishRestore must follow a null result
// too. The returned pointer stays owned by its entry; undo and redo across one load yield the same
// object.
LumentropeUndoManager::OtherSide* LumentropeUndoManager::undo()
{
    restoring = true;
    pendingStep = false;

    if (index <= 0)
        return nullptr;

    // The entry left behind is the one a load led into.
    return entries.getUnchecked (index--)->otherSide.get();
}

LumentropeUndoManager::OtherSide* LumentropeUndoManager::redo()
{
    restoring = true;
    pendingStep = false;

    if (index + 1 >= entries.size())
        return nullptr;

    return entries.getUnchecked (++index)->otherSide.get();
}

void LumentropeUndoManager::beginStep()
{
    insideStep = true;
    committedInsideStep = false;
    pendingStep = true;
}

// Committing while insideStep is still set is what marks the entry as this bracket's own, so the
// flags are cleared last. If no entry was made, the replaced state is discarded.
void LumentropeUndoManager::endStep (bool changedAnything, std::unique_ptr<OtherSide> replaced)
{
    // A change outside the live values (another snapshot bank) still makes the step.
    if (pendingStep && changedAnything)
        commitPendingStep();

    if (committedInsideStep)
    {
        entries.getUnchecked (index)->otherSide = std::move (replaced);
        separateNextGesture = true;
    }

    pendingStep = false;
    insideStep = false;
    committedInsideStep = false;
}

void LumentropeUndoManager::finishRestore()
{
    // Must precede publish, since canUndo and canRedo are both false while restoring.
    restoring = false;
    publish();
}

bool LumentropeUndoManager::canUndo() const noexcept
{
    return index > 0 && ! restoring;
}

bool LumentropeUndoManager::canRedo() const noexcept
{
    return index + 1 < entries.size() && ! restoring;
}

float LumentropeUndoManager::getEntryValue (int paramIndex) const
{
    return juce::isPositiveAndBelow (paramIndex, numValues) ? entries.getUnchecked (index)->values[(size_t) paramIndex] : 0.0f;
}

void LumentropeUndoManager::publish()
{
    owner.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::CAN_UNDO, canUndo());
    owner.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::CAN_REDO, canRedo());
}
