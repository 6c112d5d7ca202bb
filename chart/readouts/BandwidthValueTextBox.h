#pragma once

#include "chart/readouts/HandleValueTextBox.h"

/**
    An EQ band's bandwidth field: dragging it while AUTO Q is on switches AUTO Q off first
    (a gesture of its own). The read-out keeps the linked switch state.

    Threads: message thread.
*/
class BandwidthValueTextBox  : public HandleValueTextBox
{
public:
    /** `linkedSwitchIndex`: the band's AUTO Q switch. */
    BandwidthValueTextBox (KvParamsManager& params, int ownIndex, ChartHandle* handle, int frequencyIndex, int gainIndex,
                           int qIndex, int sectionMask, int linkedSwitchIndex);

    void mouseDrag (const juce::MouseEvent&) override;

    int getLinkedSwitchIndex() const noexcept       { return linkedSwitchIndex; }
    void setLinkedSwitchState (bool on) noexcept    { linkedSwitchState = on; }
    bool getLinkedSwitchState() const noexcept      { return linkedSwitchState; }

private:
    const int linkedSwitchIndex;
    bool linkedSwitchState = false;
};
