/*
 * Adds a linked switch to a field's drag: the dragged value goes out first, then the switch if its
 * kept state differs.
 */
#include "chart/readouts/LinkedSwitchValueTextBox.h"

LinkedSwitchValueTextBox::LinkedSwitchValueTextBox (KvParamsManager& p, int own, ChartHandle* h, int f, int g, int qi,
                                                    int mask, int switchIndex, bool switchesOn)
    : HandleValueTextBox (p, own, h, f, g, qi, mask), linkedSwitchIndex (switchIndex), dragSwitchesOn (switchesOn)
{
}

void LinkedSwitchValueTextBox::mouseDrag (const juce::MouseEvent& e)
{
    dragValue (e);

    if (linkedSwitchState != dragSwitchesOn && linkedSwitchIndex >= 0)
    {
        // Kept before writing, so later drag events do not write again.
        linkedSwitchState = dragSwitchesOn;
        writeInOwnGesture (linkedSwitchIndex, dragSwitchesOn ? 1.0f : 0.0f);
    }
}
