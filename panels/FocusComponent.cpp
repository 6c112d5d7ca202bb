/*
 * Ties one toggle button to CHANNEL_FOCUS both ways: a click writes 1 or 0 with this component as
 * source, and the listener callback sets the toggle from the parameter.
 */
#include "panels/FocusComponent.h"
#include "core/ParameterTables.h"

FocusComponent::FocusComponent (KvParamsManager* p)
    : HeaderComponent ({}, p)
{
    focusButton.setHint (params, NON_AUTOMATABLE_PARAM_ID, CHANNEL_FOCUS);
    focusButton.onClick = [this] { focusClicked(); };
    addAndMakeVisible (focusButton);

    params->addNonAutomatableListener (this, CHANNEL_FOCUS);
}

FocusComponent::~FocusComponent()
{
    params->removeNonAutomatableListener (this, CHANNEL_FOCUS);
}

void FocusComponent::resized()
{
    HeaderComponent::resized();
    const int a = buttonRowHeight();
    focusButton.setBounds (1, a, getWidth() - 2, a);
}

void FocusComponent::focusClicked()
{
    params->setNonAutomatableParam (this, CHANNEL_FOCUS, focusButton.getToggleState() ? 1 : 0);
    repaint();
}

void FocusComponent::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != CHANNEL_FOCUS)
        return;

    // Any value above 0 counts as on. No notification is sent, so focusClicked() doesn't write the
    // value back.
    focusButton.setToggleState ((double) value > 0.0, juce::dontSendNotification);
    repaint();
}
