#pragma once

#include "chart/controls/ChartAutoQToggle.h"
#include "chart/readouts/ChartTextBox.h"

class BandwidthValueTextBox;

/**
    The read-out of a parametric band (EQ1-EQ4): frequency, gain and bandwidth, with the
    AUTO-Q toggle and, for EQ1 and EQ4, the settings button that switches bell or shelf.
    A shelf has no bandwidth: its field and toggle hide. While AUTO Q sets the bandwidth,
    the field is disabled (dragging it still takes the bandwidth back).

    Threads: message thread.
*/
class ParametricChartTextBox  : public ChartTextBox
{
public:
    ParametricChartTextBox (KvParamsManager& params, int channel, int band, ChartHandle* handle);
    ~ParametricChartTextBox() override;

    void automatableParamChanged (int index, float value) override;

    ChartAutoQToggle& getAutoQToggle() noexcept         { return autoQ; }
    BandwidthValueTextBox* getBandwidthField() const noexcept   { return bandwidthField; }

protected:
    void layoutButtons (int width, int height) override;
    void bandEngagedChanged (bool isEngaged) override;

private:
    void applyAutoQ (bool on);

    const int band;
    const int shelfIndex, autoQIndex;
    ChartAutoQToggle autoQ;
    BandwidthValueTextBox* bandwidthField = nullptr;
    KvAutomatableGesture autoQGesture;
};
