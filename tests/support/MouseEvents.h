#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lmt::test
{
    /** A mouse event at `position` in `component`'s coordinates, as the framework would
        deliver it, for driving a component's handlers without a window. */
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys mods = {}, juce::Point<float> downPosition = {},
                                        int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, downPosition, now, clicks, false);
    }

    inline juce::ModifierKeys leftButtonWith (int modifierFlags)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | modifierFlags);
    }
}
