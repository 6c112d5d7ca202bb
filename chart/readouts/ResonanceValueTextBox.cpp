/*
 * Passes each drag on to the value, then turns the linked switch on if it is off; a negative index
 * means no switch.
 */
#include "chart/readouts/ResonanceValueTextBox.h"

ResonanceValueTextBox::ResonanceValueTextBox (KvParamsManager& p, int own, ChartHandle* h, int f, int g, int qi,
                                              int mask, int linkedSwitch)
    : HandleValueTextBox (p, own, h, f, g, qi, mask), linkedSwitchIndex (linkedSwitch)
{
}

void ResonanceValueTextBox::mouseDrag (const juce::MouseEvent& e)
{
    dragValue (e);

    // Dragging the resonance asks for the resonant mode.
    if (! linkedSwitchState && linkedSwitchIndex >= 0)
    {
        // Set before the write, so later drag events skip it.
        linkedSwitchState = true;
        writeInOwnGesture (linkedSwitchIndex, 1.0f);
    }
}
