/*
 * Offers two buttons that choose between two channels, and relabels them to suit the EQ mode. A
 * click writes SELECTED_CHANNEL through setChannel, and the listener sets both toggles from the
 * parameter without raising another click. A change of EQ_MODE reaches setMode, which swaps the
 * texts and lays the buttons out again.
 */
#include "panels/ChannelSelector.h"
#include "core/ParameterTables.h"

ChannelSelector::ChannelSelector (KvParamsManager* p)
    : HeaderComponent ("CHANNEL", p),
      firstButton (std::make_unique<HeaderButton> ("LEFT")),
      secondButton (std::make_unique<HeaderButton> ("RIGHT"))
{
    for (auto* button : { firstButton.get(), secondButton.get() })
    {
        // JUCE applies a radio group among children of one parent, so other components can use the
        // same number.
        button->setRadioGroupId (109);
        button->setHint (params, NON_AUTOMATABLE_PARAM_ID, SELECTED_CHANNEL);
        addAndMakeVisible (button);
    }

    // Switching one button on can also trigger the click handler of the one switched off, so each
    // writes its channel only while it is on.
    firstButton->onClick = [this] { if (firstButton->getToggleState()) setChannel (0.0); };
    secondButton->onClick = [this] { if (secondButton->getToggleState()) setChannel (1.0); };

    params->addNonAutomatableListener (this, SELECTED_CHANNEL);
    params->addAutomatableListener (this, EQ_MODE);
}

ChannelSelector::~ChannelSelector()
{
    params->removeNonAutomatableListener (this, SELECTED_CHANNEL);
    params->removeAutomatableListener (this, EQ_MODE);
}

void ChannelSelector::resized()
{
    HeaderComponent::resized();

    const int a = buttonRowHeight();

    if (layout == 0)
    {
        // The widths follow the texts: here the buttons span 1 to 40 and 41 to 89, in the other
        // layout 5 to 43 and 44 to 85.
        firstButton->setBounds (1, a, 39, a);
        secondButton->setBounds (firstButton->getRight() + 1, a, 48, a);
    }
    else if (layout == 1)
    {
        firstButton->setBounds (5, a, 38, a);
        secondButton->setBounds (firstButton->getRight() + 1, a, 41, a);
    }
}

void ChannelSelector::setChannel (const juce::var& value)
{
    if (params->getNonAutomatableParam (SELECTED_CHANNEL) == value)
        return;

    params->setNonAutomatableParam (this, SELECTED_CHANNEL, value);
}

void ChannelSelector::setMode (int newLayout)
{
    layout = newLayout;

    if (layout == 1)
    {
        firstButton->setButtonText ("MID");
        secondButton->setButtonText ("SIDE");
    }
    else if (layout == 0)
    {
        firstButton->setButtonText ("LEFT");
        secondButton->setButtonText ("RIGHT");
    }

    // Before the component has a size there is nothing to lay out; getting its bounds will call
    // resized.
    if (! getLocalBounds().isEmpty())
        resized();
}

void ChannelSelector::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != SELECTED_CHANNEL)
        return;

    firstButton->setToggleState (juce::roundToInt ((double) value) == 0, juce::dontSendNotification);
    // Derived from the first button so that exactly one is on: any value that does not round to 0
    // selects the second.
    secondButton->setToggleState (! firstButton->getToggleState(), juce::dontSendNotification);
}

void ChannelSelector::automatableParamChanged (int index, float value)
{
    if (index != EQ_MODE)
        return;

    const int m = juce::roundToInt (value);

    // Mode 1 shows MID and SIDE, mode 2 LEFT and RIGHT. Any other mode, such as 0, keeps the
    // labels and layout as they are.
    if (m == 1)
        setMode (1);
    else if (m == 2)
        setMode (0);
}
