// The X headers come with the framework's own window-system declarations only when asked for
// before its module header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/NativeWindowState.h"

namespace NativeWindowState
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        struct NativeWindow
        {
            ::Display* display = nullptr;
            ::Window handle = 0;
        };

        std::optional<NativeWindow> windowOf (const juce::Component& component)
        {
            auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
            auto* peer = component.getPeer();

            if (system == nullptr || system->getDisplay() == nullptr || peer == nullptr || peer->getNativeHandle() == nullptr)
                return {};

            return NativeWindow { system->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() };
        }

        // The window's attributes as the system has them; empty where it cannot be asked.
        std::optional<XWindowAttributes> attributesOf (const std::optional<NativeWindow>& window)
        {
            if (! window)
                return {};

            juce::XWindowSystemUtilities::ScopedXLock lock;
            XWindowAttributes attributes {};

            if (juce::X11Symbols::getInstance()->xGetWindowAttributes (window->display, window->handle, &attributes) == 0)
                return {};

            return attributes;
        }
    }

    std::optional<Pointer> queryPointer (const juce::Component& component)
    {
        const auto window = windowOf (component);

        if (! window)
            return {};

        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        XWindowAttributes attributes {};

        // Not the framework's own query: that one also rewrites the modifier keys the process's
        // components are told of.
        const bool sameScreen = x->xQueryPointer (window->display, window->handle, &root, &child,
                                                  &rootX, &rootY, &winX, &winY, &mask) != False;

        if (x->xGetWindowAttributes (window->display, window->handle, &attributes) == 0)
            return {};

        Pointer pointer;
        pointer.buttonDown = (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
        pointer.insideWindow = sameScreen && winX >= 0 && winY >= 0 && winX < attributes.width && winY < attributes.height;
        return pointer;
    }

    bool isWindowViewable (const juce::Component& component)
    {
        const auto attributes = attributesOf (windowOf (component));

        // IsUnviewable: mapped itself, but a window around it is not.
        return ! attributes || attributes->map_state == IsViewable;
    }

    bool isWindowMapped (const juce::Component& component)
    {
        const auto attributes = attributesOf (windowOf (component));
        return attributes && attributes->map_state != IsUnmapped;
    }

    std::optional<juce::Point<int>> windowScreenPosition (const juce::Component& component)
    {
        const auto window = windowOf (component);
        const auto attributes = attributesOf (window);

        if (! attributes)
            return {};

        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window child = 0;
        int rootX = 0, rootY = 0;

        if (juce::X11Symbols::getInstance()->xTranslateCoordinates (window->display, window->handle, attributes->root, 0, 0, &rootX, &rootY, &child) == False)
            return {};

        return juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (rootX, rootY));
    }

    void setWindowMapped (const juce::Component& component, bool mapped)
    {
        const auto window = windowOf (component);

        if (! window)
            return;

        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;

        if (mapped)
            x->xMapRaised (window->display, window->handle);
        else
            x->xUnmapWindow (window->display, window->handle);

        x->xFlush (window->display);
    }
   #else
    std::optional<Pointer> queryPointer (const juce::Component&)   { return {}; }
    bool isWindowViewable (const juce::Component&)                  { return true; }
    std::optional<juce::Point<int>> windowScreenPosition (const juce::Component&)  { return {}; }
    bool isWindowMapped (const juce::Component&)                    { return false; }
    void setWindowMapped (const juce::Component&, bool)             {}
   #endif
}
