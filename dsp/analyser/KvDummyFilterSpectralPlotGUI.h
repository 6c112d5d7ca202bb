#pragma once

#include "dsp/analyser/KvFilterSpectralPlotGUI.h"

/**
    The only display-side plot the product creates: it holds no points and draws 0.

    Thread: message thread only.
*/
class KvDummyFilterSpectralPlotGUI : public KvFilterSpectralPlotGUI
{
public:
    KvDummyFilterSpectralPlotGUI() = default;

    void prepare (float minHz, float maxHz, const float* pointX, int numPoints) override;
    float valueAt (int index) const noexcept override;
};
