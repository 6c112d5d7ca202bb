#pragma once

#include "core/KvParamsManager.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    A component of type T that reports hover through `onHover` (true on enter, false on
    exit), after T's own handling of the event. `setHint` installs the one rule of the
    editor: hovering writes `hintValue` into a non-automatable value (54 names a hardware
    control by its automatable index, 55 an on-screen item by a non-automatable index)
    and leaving writes -1, with no source, so every listener (the hint bar) is told.

    The exit writes -1 even when another control has been entered since: the framework
    calls the exit of the control left before the enter of the one reached.

    Threads: message thread.
*/
template <class T>
class Kv_ComponentWithHint  : public T
{
public:
    using T::T;

    void setHint (KvParamsManager* params, int hintParamIndex, int hintValue)
    {
        onHover = [params, hintParamIndex, hintValue] (bool hovered)
        {
            if (params != nullptr)
                params->setNonAutomatableParam (nullptr, hintParamIndex, juce::var (hovered ? hintValue : -1));
        };
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        T::mouseEnter (e);

        if (onHover)
            onHover (true);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        T::mouseExit (e);

        if (onHover)
            onHover (false);
    }

    std::function<void (bool)> onHover;
};
