/*
 * Turns a click on a mode button into a question, and writes the mode only once it is answered
 * with yes. The click has already moved the toggle, so confirmModeChange compares the buttons with
 * EQ_MODE and opens the window without blocking. The answer arrives later in modeChangeConfirmed,
 * which either writes the parameters or puts the buttons back. Changes of EQ_MODE come in through
 * the listener and set the buttons silently, so they raise no question.
 */
#include "panels/ChannelMode.h"
#include "core/ParameterTables.h"
#include "widgets/KvAutomatableGesture.h"
#include <juce_audio_processors/juce_audio_processors.h>

const char* const ChannelMode::confirmationTitle = "You are about to change channel mode.";
const char* const ChannelMode::confirmationMessage = "Do you wanto to proceed?";

namespace
{
    constexpr int radioGroup = 109;
}

ChannelMode::ChannelMode (KvParamsManager* p)
    : HeaderComponent ("CHANNEL MODE", p)
{
    int i = 0;

    for (auto* text : { "STEREO", "M/S", "DUAL" })
    {
        auto* button = modeButtons.add (new HeaderButton (text));
        button->setRadioGroupId (radioGroup);
        button->setHint (params, AUTOMATABLE_PARAM_ID, EQ_MODE);
        button->onClick = [this, i] { confirmModeChange (i); };
        addAndMakeVisible (button);
        ++i;
    }

    params->addAutomatableListener (this, EQ_MODE);
}

ChannelMode::~ChannelMode()
{
    params->removeAutomatableListener (this, EQ_MODE);

    // Closes a question still open. The callback holds a SafePointer, so an answer delivered after
    // destruction does nothing.
    if (auto* window = confirmation.getComponent())
        window->exitModalState (0);
}

void ChannelMode::resized()
{
    HeaderComponent::resized();

    // The row height is also the top position, which puts the buttons one row down. With 1 pixel
    // gaps their left edges fall at 2, 61 and 100.
    const int a = buttonRowHeight();
    const int widths[] { 58, 38, 50 };
    int x = 2;

    for (int i = 0; i < modeButtons.size(); ++i)
    {
        modeButtons.getUnchecked (i)->setBounds (x, a, widths[i], a);
        x = modeButtons.getUnchecked (i)->getRight() + 1;
    }
}

int ChannelMode::getSelectedIndex() const
{
    if (modeButtons.size() < 2)
        return 0;

    for (int i = 0; i < modeButtons.size(); ++i)
        if (modeButtons.getUnchecked (i)->getToggleState())
            return i;

    return 0;
}

void ChannelMode::setSelectedIndex (int index)
{
    // Without dontSendNotification, a mode set by the parameter would count as a click and ask for
    // confirmation.
    for (int i = 0; i < modeButtons.size(); ++i)
        modeButtons.getUnchecked (i)->setToggleState (i == index, juce::dontSendNotification);

    repaint();
}

void ChannelMode::confirmModeChange (int buttonIndex)
{
    // The radio group can also report a click for the button it switches off; only the one now on
    // may ask.
    if (! modeButtons.getUnchecked (buttonIndex)->getToggleState())
    {
        repaint();
        return;
    }

    const int newMode = getSelectedIndex();

    // Choosing the mode already in force needs no question. The parameter is a float, so it is
    // rounded before comparing.
    if (newMode == juce::roundToInt (params->getAutomatableParam (EQ_MODE)))
    {
        repaint();
        return;
    }

    // The window outlives this call, so the callback must be able to tell whether the control
    // still exists.
    juce::Component::SafePointer<ChannelMode> safe (this);
    const auto options = juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::NoIcon)
                            .withTitle (confirmationTitle)
                            .withMessage (confirmationMessage)
                            .withButton ("YES")
                            .withButton ("NO")
                            .withAssociatedComponent (editorOrWindow());

    juce::AlertWindow::showAsync (options, [safe, newMode] (int result)
    {
        if (safe != nullptr)
            safe->modeChangeConfirmed (result, newMode);
    });

    // The window just shown is the topmost modal component.
    confirmation = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    repaint();
}

// The editor the question is shown inside (the top-level window where there is none).
juce::Component* ChannelMode::editorOrWindow()
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;

    return getTopLevelComponent();
}

void ChannelMode::modeChangeConfirmed (int result, int newMode)
{
    // Results below 1, such as the 0 used when the window is closed from the destructor, count as
    // a refusal. The buttons still show the clicked mode and are reset from the parameter.
    if (result < 1)
    {
        automatableParamChanged (EQ_MODE, params->getAutomatableParam (EQ_MODE));
        return;
    }

    {
        KvAutomatableGesture gesture (*params, static_cast<AutomatableParamListener*> (this), EQ_MODE);
        gesture.begin();
        gesture.set ((float) newMode);
        // Mode 0 forces channel 0, while modes 1 and 2 write the current channel back unchanged.
        // Doing it before the gesture ends keeps both writes in one step.
        params->setNonAutomatableParam (nullptr, SELECTED_CHANNEL,
                                        newMode != 0 ? params->getNonAutomatableParam (SELECTED_CHANNEL) : juce::var (0));
        gesture.end();
    }

    // In mode 0 a channel focus other than 0 is cleared; a focus already at 0 is not written
    // again.
    if (getSelectedIndex() == 0 && juce::roundToInt ((double) params->getNonAutomatableParam (CHANNEL_FOCUS)) != 0)
        params->setNonAutomatableParam (nullptr, CHANNEL_FOCUS, 0);
}

void ChannelMode::automatableParamChanged (int index, float value)
{
    if (index == EQ_MODE)
        setSelectedIndex (juce::roundToInt (value));
}
