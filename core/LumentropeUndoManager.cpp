#include "core/LumentropeUndoManager.h"
#include "core/ParameterTables.h"

LumentropeUndoManager::LumentropeUndoManager (KvParamsManager& o, int mergeWindow, int maxEntries)
    : owner (o), mergeWindowMs (mergeWindow), capacity (juce::jmax (1, maxEntries))
{
    entries.add (new Entry {});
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

void LumentropeUndoManager::automatableParamChanged (int paramIndex, float value)
{
    if (juce::isPositiveAndBelow (paramIndex, numValues))
        (*entries.getUnchecked (index))[(size_t) paramIndex] = value;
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

    const auto time = (juce::int64) now();

    if (gestureDepth == 0 && time - lastGestureTime > mergeWindowMs)
    {
        entries.removeRange (index + 1, entries.size() - index - 1);
        entries.add (new Entry (*entries.getUnchecked (index)));
        ++index;

        if (entries.size() > capacity)
        {
            entries.remove (0);
            --index;
        }
    }

    lastGestureTime = time;

    if (starting)
    {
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

void LumentropeUndoManager::undo()
{
    restoring = true;
    index = juce::jmax (index - 1, 0);
}

void LumentropeUndoManager::redo()
{
    restoring = true;
    index = juce::jmin (index + 1, entries.size() - 1);
}

void LumentropeUndoManager::finishRestore()
{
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
    return juce::isPositiveAndBelow (paramIndex, numValues) ? (*entries.getUnchecked (index))[(size_t) paramIndex] : 0.0f;
}

void LumentropeUndoManager::publish()
{
    owner.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::CAN_UNDO, canUndo());
    owner.setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::CAN_REDO, canRedo());
}
