#include "widgets/HintBar.h"

HintBar::HintBar (KvParamsManager* p) : params (p)
{
    setName ("HintBar");
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

void HintBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
