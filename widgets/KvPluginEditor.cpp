/*
 * Stores properties by index, padding gaps with void entries, and reads the scale from one of
 * them.
 */
#include "widgets/KvPluginEditor.h"

void KvPluginEditor::setPropertyValue (int index, const juce::var& value)
{
    if (index < 0)
        return;

    while (propertyValues.size() <= index)
        propertyValues.add ({});

    propertyValues.set (index, value);
}

juce::var KvPluginEditor::getPropertyValue (int index) const
{
    // An index outside the list gives a void var.
    return propertyValues[index];
}

float KvPluginEditor::getScaleFactor() const
{
    if (scaleIndex < 0)
        return 1.0f;

    return (float) propertyValues[scaleIndex];
}
