/*
 * Shows one of two power buttons and, in one EQ mode, a link button, and keeps them in step with
 * the parameters in both directions. A click writes the button's toggle state to its parameter
 * through params. A change from elsewhere comes back through the listener callbacks, which set the
 * toggles without notification, so that no click handler runs and writes again. Both power buttons
 * are kept up to date, even the hidden one.
 */
#include "panels/EngageButton.h"
#include "core/ParameterTables.h"
#include "widgets/KvAutomatableGesture.h"

EngageButton::EngageButton (KvParamsManager* p)
    : HeaderComponent ({}, p)
{
    for (int i = 0; i < 2; ++i)
    {
        auto& button = powerButtons[(size_t) i];
        const int index = i == 0 ? ENGAGE_L : ENGAGE_R;
        button.setHint (params, AUTOMATABLE_PARAM_ID, index);
        button.onClick = [this, &button, index] { powerButtonClicked (&button, index); };
        addAndMakeVisible (button);
    }

    linkButton.setHint (params, NON_AUTOMATABLE_PARAM_ID, LINKED_ENGAGE);
    linkButton.onClick = [this]
    {
        params->setNonAutomatableParam (this, LINKED_ENGAGE, linkButton.getToggleState());
    };
    // Added hidden: it appears once automatableParamChanged gets an EQ_MODE that rounds to 2.
    addChildComponent (linkButton);

    params->addAutomatableListener (this, EQ_MODE);
    params->addAutomatableListener (this, ENGAGE_L);
    params->addAutomatableListener (this, ENGAGE_R);
    params->addNonAutomatableListener (this, SELECTED_CHANNEL);
    params->addNonAutomatableListener (this, LINKED_ENGAGE);
}

EngageButton::~EngageButton()
{
    params->removeAutomatableListener (this, ENGAGE_L);
    params->removeAutomatableListener (this, ENGAGE_R);
    params->removeAutomatableListener (this, EQ_MODE);
    params->removeNonAutomatableListener (this, SELECTED_CHANNEL);
    params->removeNonAutomatableListener (this, LINKED_ENGAGE);
}

void EngageButton::resized()
{
    HeaderComponent::resized();

    const int w = getWidth();

    for (auto& button : powerButtons)
        button.setBounds (5, 5, w - 10, w - 10);

    // At a width of 56 the power buttons are 46 square, and the link button is 32 by 16 at (13,
    // 51), directly under them.
    const int b = juce::roundToInt ((float) (w - 10) / 1.4375f);
    const int c = juce::roundToInt ((float) b * 0.5f);
    linkButton.setBounds (juce::roundToInt ((float) c * 0.5f) + 5, w - 5, b, c);
}

void EngageButton::powerButtonClicked (juce::Button* button, int parameterIndex)
{
    // The cast picks the listener base as the source of the change, and the temporary gesture
    // covers this one write.
    KvAutomatableGesture (*params, static_cast<AutomatableParamListener*> (this), parameterIndex)
        .setAsGesture (button->getToggleState() ? 1.0f : 0.0f);
}

void EngageButton::automatableParamChanged (int index, float value)
{
    if (index == EQ_MODE)
    {
        linkButton.setVisible (juce::roundToInt (value) == 2);
        showSelectedChannel();
    }
    else if (index == ENGAGE_L || index == ENGAGE_R)
        powerButtons[index == ENGAGE_L ? 0 : 1].setToggleState (value > 0.0f, juce::dontSendNotification);
}

void EngageButton::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == SELECTED_CHANNEL)
        showSelectedChannel();
    else if (index == LINKED_ENGAGE)
    {
        linkButton.setToggleState ((bool) value, juce::dontSendNotification);
    }
}

void EngageButton::showSelectedChannel()
{
    const bool first = showsFirstChannel();
    powerButtons[0].setVisible (first);
    powerButtons[1].setVisible (! first);
}
