#pragma once

#include "chart/readouts/LinkedSwitchValueTextBox.h"

/**
    The HPF's resonance field: dragging it while the resonant mode is off switches the mode
    on first.

    Threads: message thread.
*/
class ResonanceValueTextBox  : public LinkedSwitchValueTextBox
{
public:
    /** `resonantEnable`: the HPF's resonant enable of the field's channel. */
    ResonanceValueTextBox (KvParamsManager& p, int own, ChartHandle* h, int f, int g, int qi, int mask, int resonantEnable)
        : LinkedSwitchValueTextBox (p, own, h, f, g, qi, mask, resonantEnable, true) {}
};
