// The framework's own window-system declarations come with the X headers only when asked for
// before its module header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/WindowScreen.h"

namespace WindowScreen
{
    std::optional<juce::Rectangle<int>> mainScreenArea (const juce::Array<juce::Displays::Display>& displays)
    {
        for (const auto& display : displays)
            if (display.isMain)
                return display.userArea.isEmpty() ? std::nullopt : std::optional<juce::Rectangle<int>> (display.userArea);

        return std::nullopt;
    }

    std::optional<juce::Rectangle<int>> mainScreenArea()
    {
        return mainScreenArea (juce::Desktop::getInstance().getDisplays().displays);
    }

    juce::Rectangle<int> placedWithin (juce::Rectangle<int> laidOut, juce::Rectangle<int> area)
    {
        if (area.isEmpty())
            return laidOut;

        return laidOut.withSize (juce::jmin (laidOut.getWidth(), area.getWidth()), juce::jmin (laidOut.getHeight(), area.getHeight()))
                      .constrainedWithin (area);
    }

    void lookAgain()
    {
        jassert (juce::ComponentPeer::getNumPeers() == 0);

       #if JUCE_LINUX || JUCE_BSD
        // The framework opens its connection once, when it is first asked for it, and keeps the
        // failure: a connection that failed is made again from scratch (nothing else holds it).
        if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system != nullptr && system->getDisplay() == nullptr)
        {
            juce::XWindowSystem::deleteInstance();
            juce::XWindowSystem::getInstance();
        }
       #endif

        // What the framework does when the displays change where the system tells it (the
        // framework hands out its displays as constant; the object itself is not).
        const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
    }
}
