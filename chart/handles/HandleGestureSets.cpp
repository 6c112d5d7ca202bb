/*
 * Counts how often the listed parameters' gestures were opened, so closeAll ends each one equally
 * often.
 */
#include "chart/handles/HandleGestureSets.h"

void HandleGestureSets::setIndices (std::vector<int> newIndices)
{
    // Swapping the list while sets are open would end gestures that never began.
    jassert (openSets == 0);
    indices.clear();

    for (auto index : newIndices)
        if (index >= 0)
            indices.push_back (index);
}

void HandleGestureSets::open()
{
    for (auto index : indices)
        params.beginAutomatableGesture (nullptr, index);

    ++openSets;
}

void HandleGestureSets::ensureOpen()
{
    if (openSets == 0)
        open();
}

void HandleGestureSets::closeAll()
{
    for (; openSets > 0; --openSets)
        for (auto index : indices)
            params.endAutomatableGesture (nullptr, index);
}
