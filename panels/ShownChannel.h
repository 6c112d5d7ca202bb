#pragma once

#include "core/KvParamsManager.h"
#include "core/ParameterTables.h"

/** True when the controls that exist once per channel (the header's engage switch and
    output level, the parameter boxes) show the first channel's: it is the selected one,
    or the mode is STEREO, where the first channel stands for both. It depends on EQ MODE
    and SELECTED CHANNEL, so a control asks again when either changes.
*/
inline bool showsFirstChannel (const KvParamsManager& params)
{
    return (double) params.getNonAutomatableParam (SELECTED_CHANNEL) < 0.5
        || juce::roundToInt (params.getAutomatableParam (EQ_MODE)) == 0;
}
