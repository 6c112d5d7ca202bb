/*
 * Keeps one output level slider for each of two channels at the same place and shows one of them.
 * A change of mode or of selected channel leads to showSelectedChannel, which finds the sliders by
 * the order in which the constructor added them.
 */
#include "panels/MasterGain.h"
#include "core/ParameterTables.h"

MasterGain::MasterGain (KvParamsManager* p)
    : HeaderComponent ("OUTPUT", p)
{
    for (auto index : { OUT_LEVEL_L, OUT_LEVEL_R })
        addAndMakeVisible (sliders.add (new HeaderMasterSlider (params, index)));

    resized();
    // Registered only once both sliders exist, since showSelectedChannel reads them unchecked.
    params->addAutomatableListener (this, EQ_MODE);
    params->addNonAutomatableListener (this, SELECTED_CHANNEL);
}

MasterGain::~MasterGain()
{
    params->removeAutomatableListener (this, EQ_MODE);
    params->removeNonAutomatableListener (this, SELECTED_CHANNEL);
}

void MasterGain::resized()
{
    HeaderComponent::resized();

    // At a height of 60 the slider starts at 24 and takes the remaining 36.
    const int y = juce::roundToInt ((float) (getHeight() - 12) * 0.5f);

    for (auto* slider : sliders)
        slider->setBounds (1, y, getWidth() - 2, getHeight() - y);
}

void MasterGain::nonAutomatableParamChanged (int index, juce::var)
{
    if (index == SELECTED_CHANNEL)
        showSelectedChannel();
}

void MasterGain::automatableParamChanged (int index, float)
{
    if (index == EQ_MODE)
        showSelectedChannel();
}

void MasterGain::showSelectedChannel()
{
    const bool first = showsFirstChannel();
    sliders.getUnchecked (0)->setVisible (first);
    sliders.getUnchecked (1)->setVisible (! first);
}
