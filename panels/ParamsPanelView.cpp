#include "panels/ParamsPanelView.h"
#include "core/constants/Palette.h"

ParamsPanelView::ParamsPanelView (KvParamsManager* p) : params (p)
{
    setName ("ParamsPanelView");
}

void ParamsPanelView::paint (juce::Graphics& g)
{
    g.setColour (Palette::shadeDark);
    g.drawRect (getLocalBounds());
}
