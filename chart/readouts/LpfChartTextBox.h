#pragma once

#include "chart/readouts/ChartTextBox.h"

/**
    The read-out of a channel's low-pass band: its frequency alone.

    Threads: message thread.
*/
class LpfChartTextBox  : public ChartTextBox
{
public:
    LpfChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle);
};
