#pragma once

#include "chart/readouts/HandleValueTextBox.h"

/**
    The HPF's resonance field: dragging it while the resonant mode is off switches the mode
    on first (a gesture of its own). The read-out keeps the linked switch state.

    Threads: message thread.
*/
class ResonanceValueTextBox  : public HandleValueTextBox
{
public:
    /** `linkedSwitchIndex`: the HPF's resonant enable of the field's channel. */
    ResonanceValueTextBox (KvParamsManager& params, int ownIndex, ChartHandle* handle, int frequencyIndex, int gainIndex,
                           int qIndex, int sectionMask, int linkedSwitchIndex);

    void mouseDrag (const juce::MouseEvent&) override;

    int getLinkedSwitchIndex() const noexcept       { return linkedSwitchIndex; }
    void setLinkedSwitchState (bool on) noexcept    { linkedSwitchState = on; }
    bool getLinkedSwitchState() const noexcept      { return linkedSwitchState; }

private:
    const int linkedSwitchIndex;
    bool linkedSwitchState = false;
};
