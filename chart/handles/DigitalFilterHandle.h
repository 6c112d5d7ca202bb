#pragma once

#include "chart/handles/ChartHandle.h"

/**
    The round handle of the parametric, HPF and LPF bands: a 12.5-unit disc with a white
    outer and a black inner ring.

    Threads: message thread.
*/
class DigitalFilterHandle  : public ChartHandle
{
public:
    DigitalFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position);

    void updateHandleSize() override        { setHandleSize (10.0f * scale, 10.0f * scale); }

protected:
    void buildShapes() override;
};
