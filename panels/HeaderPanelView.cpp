#include "panels/HeaderPanelView.h"
#include "core/constants/Palette.h"

HeaderPanelView::HeaderPanelView (KvParamsManager* p) : params (p)
{
    setName ("HeaderPanelView");
}

void HeaderPanelView::paint (juce::Graphics& g)
{
    g.setColour (Palette::shadeDark);
    g.drawRect (getLocalBounds());
}
