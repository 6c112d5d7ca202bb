#pragma once

#include "core/KvParamsManager.h"
#include <vector>

/**
    The change gestures a handle holds open on the parameters it moves. A drag and a wheel
    burst each open a set (one gesture per parameter), and they may overlap: the press
    comes during a wheel burst, or the burst during a press. The sets are counted, so a
    drag's end closes exactly what is open, never more: closing a gesture that is not
    open would silence the store's later gesture notifications for that parameter.

    Whatever is still open when the handle goes (the editor closed mid-drag) is closed by
    the destructor, so the host hears as many ends as begins.

    Threads: message thread.
*/
class HandleGestureSets
{
public:
    explicit HandleGestureSets (KvParamsManager& store) noexcept : params (store) {}
    ~HandleGestureSets()        { closeAll(); }

    /** The parameters a set holds, in the order their gestures begin; -1 entries are skipped. */
    void setIndices (std::vector<int> indices);

    /** Opens one more set. */
    void open();

    /** Opens a set unless one is open: a write must never lie outside a gesture. */
    void ensureOpen();

    /** Closes every open set; nothing when none is open. */
    void closeAll();

    int getOpenSets() const noexcept            { return openSets; }
    bool isOpen() const noexcept                { return openSets > 0; }
    const std::vector<int>& getIndices() const noexcept     { return indices; }

private:
    KvParamsManager& params;
    std::vector<int> indices;
    int openSets = 0;

    JUCE_DECLARE_NON_COPYABLE (HandleGestureSets)
};
