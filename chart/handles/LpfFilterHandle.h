#pragma once

#include "chart/handles/CutFilterHandle.h"

/**
    The handle of a channel's low-pass band: a drag moves its cut-off frequency only, the
    wheel does nothing, and the value box sits above the handle.

    Threads: message thread.
*/
class LpfFilterHandle  : public CutFilterHandle
{
public:
    LpfFilterHandle (ChartPanel& panel, int sectionMask, int channel, juce::Colour colour, const juce::Point<float>* position);
    ~LpfFilterHandle() override;

protected:
    juce::var makeDragMessage() const override;
    int getAuditionCode() const override;
};
