/*
 * Turns a change of either hover index into a help text and writes that text back to the same
 * params, from where the base class shows it.
 */
#include "widgets/HintBar.h"
#include "core/ParameterTables.h"
#include "widgets/HelpTexts.h"

HintBar::HintBar (KvParamsManager* p) : kv_hint_bar (p)
{
    setName ("HintBar");
    setOpaque (true);

    params->addNonAutomatableListener (this, AUTOMATABLE_PARAM_ID, true);
    params->addNonAutomatableListener (this, NON_AUTOMATABLE_PARAM_ID, true);
}

// Both registrations have to end here, or params would go on calling a destroyed bar.
HintBar::~HintBar()
{
    params->removeNonAutomatableListener (this, AUTOMATABLE_PARAM_ID);
    params->removeNonAutomatableListener (this, NON_AUTOMATABLE_PARAM_ID);
}

// Indices other than the two hover ones are left to the base class.
void HintBar::nonAutomatableParamChanged (int index, juce::var value)
{
    // Written with no source, so the bar's own listener of the text shows it at once.
    if (index == AUTOMATABLE_PARAM_ID)
        params->setNonAutomatableParam (nullptr, textIndex, getHardwareControlHelpText ((int) value));
    else if (index == NON_AUTOMATABLE_PARAM_ID)
        params->setNonAutomatableParam (nullptr, textIndex, getUiItemHelpText ((int) value, true));
    else
        kv_hint_bar::nonAutomatableParamChanged (index, value);
}
