#pragma once

#include "widgets/kv_hint_bar.h"

/**
    The black bar at the bottom of the editor that explains the hovered control. It turns
    what the hover hints publish (AUTOMATABLE PARAM ID names a control of the unit,
    NON AUTOMATABLE PARAM ID an on-screen item) into the item's help text and writes it to
    HINT DESCRIPTION, which the bar shows. The last of the two writes decides; -1, which
    leaving a control writes, and any index without a text empty the bar.

    The editor places it in window pixels (round(40 x scale) high), keeps it on top and
    shows it while HINTS VISIBLE is on; the text follows the hover whether it shows or not.

    Threads: message thread.
*/
class HintBar  : public kv_hint_bar
{
public:
    explicit HintBar (KvParamsManager* params);
    ~HintBar() override;

    void nonAutomatableParamChanged (int index, juce::var value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBar)
};
