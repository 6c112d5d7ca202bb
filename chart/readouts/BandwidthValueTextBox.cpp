/*
 * Applies a drag to the field's value first, then switches off the linked switch if it is on.
 */
#include "chart/readouts/BandwidthValueTextBox.h"

BandwidthValueTextBox::BandwidthValueTextBox (KvParamsManager& p, int own, ChartHandle* h, int f, int g, int qi,
                                              int mask, int linkedSwitch)
    : HandleValueTextBox (p, own, h, f, g, qi, mask), linkedSwitchIndex (linkedSwitch)
{
}

void BandwidthValueTextBox::mouseDrag (const juce::MouseEvent& e)
{
    dragValue (e);

    // A bandwidth set by hand is no longer AUTO Q's.
    if (linkedSwitchState && linkedSwitchIndex >= 0)
    {
        // Cleared before the write, so further drags skip it while it stays false.
        linkedSwitchState = false;
        writeInOwnGesture (linkedSwitchIndex, 0.0f);
    }
}
