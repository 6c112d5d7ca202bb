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

    /** A wheel event at a time of its own: components ignore a second delivery of the
        event they last handled, which they tell by its time. */
    inline juce::MouseEvent wheelEvent (juce::Component& component, juce::Time time, juce::ModifierKeys mods = {},
                                        juce::Point<float> position = { 10.0f, 10.0f })
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, time, position, time, 0, false);
    }

    /** One notch of a vertical wheel, up for a positive count. */
    inline juce::MouseWheelDetails wheelNotches (float notches)
    {
        return { 0.0f, notches, false, false, false };
    }

    inline juce::ModifierKeys leftButtonWith (int modifierFlags)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | modifierFlags);
    }
}
