/*
 * Reads the logo's outline once at construction and refits it only on a resize, so painting is a
 * single fill.
 */
#include "panels/KvLogoComponent.h"
#include "core/constants/Palette.h"
#include "panels/KvLogoPathData.h"

KvLogoComponent::KvLogoComponent()
    : colour (Palette::foregroundOpaque)
{
    // With false the stream reads the static bytes in place instead of copying them.
    juce::MemoryInputStream stream (KvLogoPathData::data, KvLogoPathData::size, false);
    logoPath.loadPathFromStream (stream);
    setInterceptsMouseClicks (false, false);
}

void KvLogoComponent::resized()
{
    fitTransform = logoPath.getTransformToScaleToFit (getLocalBounds().toFloat(), true);
    repaint();
}

void KvLogoComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillPath (logoPath, fitTransform);
}
