#pragma once

#include "chart/readouts/LinkedSwitchValueTextBox.h"

/**
    An EQ band's bandwidth field: dragging it while AUTO Q is on switches AUTO Q off first
    (a bandwidth set by hand is no longer AUTO Q's).

    Threads: message thread.
*/
class BandwidthValueTextBox  : public LinkedSwitchValueTextBox
{
public:
    /** `autoQ`: the band's AUTO Q switch. */
    BandwidthValueTextBox (KvParamsManager& p, int own, ChartHandle* h, int f, int g, int qi, int mask, int autoQ)
        : LinkedSwitchValueTextBox (p, own, h, f, g, qi, mask, autoQ, false) {}
};
