#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lmt::test
{
    /** The first component of type T in a hierarchy (the component itself included), depth
        first in child order; null when there is none. */
    template <class T>
    T* findComponent (juce::Component& component)
    {
        if (auto* found = dynamic_cast<T*> (&component))
            return found;

        for (auto* child : component.getChildren())
            if (auto* found = findComponent<T> (*child))
                return found;

        return nullptr;
    }
}
