#pragma once

#include "core/StereoParameterLinker.h"

/**
    Links ENGAGE L and ENGAGE R: in STEREO mode, and in the other modes while LINKED
    ENGAGE is on. Changes from host parameters are not repeated; changes from the unit
    and the auto-Q setters are.

    Threads: message thread, as its base.
*/
class EngageParameterLinker  : public StereoParameterLinker,
                               public KvParamsManager::NonAutomatableParamListener
{
public:
    EngageParameterLinker (KvParamsManager& manager, int leftIndex, int rightIndex);
    ~EngageParameterLinker() override;

    void automatableParamChangedBy (void* source, int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EngageParameterLinker)
};
