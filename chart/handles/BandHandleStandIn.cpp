/*
 * Stores the band's values and, after each change, centres its bounds on the point the band node
 * owns; with no point to follow, the bounds stay where they are.
 */
#include "chart/handles/BandHandleStandIn.h"

BandHandleStandIn::BandHandleStandIn (ChartPanel& p, int mask, int ch, juce::Colour c,
                                      const juce::Point<float>* centreToFollow, float size)
    : ChartHandle (p, mask, ch, c), centre (centreToFollow)
{
    setHandleSize (size, size);
}

void BandHandleStandIn::setValues (const float& f, const float& g, const float& newQ)
{
    frequency = f;
    gain = g;
    q = newQ;
    updatePosition();
}

void BandHandleStandIn::updatePosition()
{
    if (centre != nullptr)
        bounds.setCentre (*centre);
}
