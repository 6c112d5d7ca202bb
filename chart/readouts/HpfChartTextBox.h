#pragma once

#include "chart/readouts/ChartTextBox.h"

class ResonanceValueTextBox;

/**
    The read-out of a channel's high-pass band: frequency and resonance, with the settings
    button whose icon shows the slope and the resonant mode, and whose popup switches them.

    Threads: message thread.
*/
class HpfChartTextBox  : public ChartTextBox
{
public:
    HpfChartTextBox (KvParamsManager& params, int channel, ChartHandle* handle);

    void automatableParamChanged (int index, float value) override;

    ResonanceValueTextBox* getResonanceField() const noexcept   { return resonanceField; }

protected:
    void layoutButtons (int width, int height) override;

private:
    const int slopeIndex, resonantEnableIndex;
    ResonanceValueTextBox* resonanceField = nullptr;
};
