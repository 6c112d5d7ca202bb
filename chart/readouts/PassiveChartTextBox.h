#pragma once

#include "chart/readouts/ChartTextBox.h"

/**
    The read-out of one of the passive section's bands: the band's frequency knob and its
    amount (the hi boost also its bandwidth). Its engage button switches the whole passive
    section, so all four read-outs of a channel follow one bypass. While the band's handle
    is held, the frequency shows what the handle drives, with one decimal.

    The four bands differ only in data.

    Threads: message thread.
*/
class PassiveChartTextBox  : public ChartTextBox
{
public:
    PassiveChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle, const Spec& spec, bool tenthsStepTest);

protected:
    bool isOnStep (float value, float snapped) const override;

private:
    const bool tenthsStepTest;
};

class PassiveLobChartTextBox  : public PassiveChartTextBox
{
public:
    PassiveLobChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle);
};

class PassiveLocChartTextBox  : public PassiveChartTextBox
{
public:
    PassiveLocChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle);
};

class PassiveHibChartTextBox  : public PassiveChartTextBox
{
public:
    PassiveHibChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle);
};

class PassiveHicChartTextBox  : public PassiveChartTextBox
{
public:
    PassiveHicChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle);
};
