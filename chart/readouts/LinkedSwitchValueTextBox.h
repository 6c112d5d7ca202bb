#pragma once

#include "chart/readouts/HandleValueTextBox.h"

/**
    A Q-axis field whose drag first takes its value from a switch that would set it
    otherwise: the HPF's resonance field switches the resonant mode on, an EQ band's
    bandwidth field switches AUTO Q off, each in a gesture of its own. The read-out keeps
    the linked switch state.

    Threads: message thread.
*/
class LinkedSwitchValueTextBox  : public HandleValueTextBox
{
public:
    /** `switchIndex`: the linked switch; `dragSwitchesOn`: the state a drag leaves it in. */
    LinkedSwitchValueTextBox (KvParamsManager& params, int ownIndex, ChartHandle* handle, int frequencyIndex, int gainIndex,
                              int qIndex, int sectionMask, int switchIndex, bool dragSwitchesOn);

    void mouseDrag (const juce::MouseEvent&) override;

    int getLinkedSwitchIndex() const noexcept       { return linkedSwitchIndex; }
    void setLinkedSwitchState (bool on) noexcept    { linkedSwitchState = on; }
    bool getLinkedSwitchState() const noexcept      { return linkedSwitchState; }

private:
    const int linkedSwitchIndex;
    const bool dragSwitchesOn;
    bool linkedSwitchState = false;
};
