// The X headers come with the framework's own window-system declarations only when asked for
// before its module header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/NativeWindowState.h"
#include <array>
#include <atomic>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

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

        //==============================================================================
        // The process has one X error handler for all its connections; a host sets its own,
        // and the handlers set over it later hand on what is not theirs. The framework's
        // connection is the plug-in's: its errors stop here. The others go to the handlers
        // found when this one was set, the latest first; one of them that hands an error back
        // here (it was set over this one and found it) passes it to the next one below.
        using ErrorHandler = int (*) (::Display*, XErrorEvent*);

        std::atomic<::Display*> ownDisplay { nullptr };
        std::array<std::atomic<ErrorHandler>, 8> handlersBelow {};
        std::atomic<int> numHandlersBelow { 0 };
        std::atomic<int> errorsKept { 0 };
        thread_local int handlerDepth = 0;

        int keepOwnErrors (::Display* display, XErrorEvent* error)
        {
            if (display != nullptr && display == ownDisplay.load())
            {
                ++errorsKept;
                return 0;
            }

            const auto below = numHandlersBelow.load() - 1 - handlerDepth;

            if (below < 0)
                return 0;

            ++handlerDepth;
            const auto result = handlersBelow[(size_t) below].load() (display, error);
            --handlerDepth;
            return result;
        }

        // Keeps the handlers below up to date with the one that was set when this one was set
        // again: one found among them had the later ones set over it and then set again itself.
        void handOnTo (ErrorHandler current)
        {
            if (current == keepOwnErrors || current == nullptr)
                return;

            const auto count = numHandlersBelow.load();

            for (int i = 0; i < count; ++i)
            {
                if (handlersBelow[(size_t) i].load() == current)
                {
                    numHandlersBelow = i + 1;
                    return;
                }
            }

            if (count < (int) handlersBelow.size())
            {
                handlersBelow[(size_t) count] = current;
                numHandlersBelow = count + 1;
            }
            else
            {
                handlersBelow[handlersBelow.size() - 1] = current;
            }
        }

        // Takes the handler away when the framework shuts down, before its connection closes.
        struct ErrorShield  : public juce::DeletedAtShutdown
        {
            ~ErrorShield() override
            {
                if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system != nullptr && system->getDisplay() != nullptr)
                {
                    auto* x = juce::X11Symbols::getInstance();

                    {
                        // What was asked of the system so far has its answer.
                        juce::XWindowSystemUtilities::ScopedXLock lock;
                        x->xSync (system->getDisplay(), False);
                    }

                    const auto count = numHandlersBelow.load();
                    const auto current = x->xSetErrorHandler (count > 0 ? handlersBelow[(size_t) count - 1].load() : nullptr);

                    if (current != keepOwnErrors)
                    {
                        // Set over this one, a handler may hand errors on to it for ever: both
                        // stay, and so does the module that holds this one.
                        x->xSetErrorHandler (current);
                        keepModuleLoaded();
                    }
                }

                ownDisplay = nullptr;
                instance = nullptr;
            }

            static void keepModuleLoaded()
            {
                Dl_info info {};

                if (dladdr ((const void*) &keepOwnErrors, &info) != 0 && info.dli_fname != nullptr)
                    dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }

            static inline ErrorShield* instance = nullptr;
        };

        std::optional<NativeWindow> windowOf (const juce::Component& component)
        {
            auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
            auto* peer = component.getPeer();

            if (system == nullptr || system->getDisplay() == nullptr || peer == nullptr || peer->getNativeHandle() == nullptr)
                return {};

            keepErrorsFromHost();
            return NativeWindow { system->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() };
        }

        // The windows from this one up to the one on the screen that holds it (a child of the
        // root window), this one first; empty where the system cannot be asked.
        std::vector<::Window> windowsUp (const NativeWindow& window)
        {
            auto* x = juce::X11Symbols::getInstance();
            std::vector<::Window> chain;

            for (auto w = window.handle; chain.size() < 64;)
            {
                ::Window root = 0, parent = 0;
                ::Window* children = nullptr;
                unsigned int count = 0;

                if (x->xQueryTree (window.display, w, &root, &parent, &children, &count) == 0)
                    return {};

                if (children != nullptr)
                    x->xFree (children);

                chain.push_back (w);

                if (parent == root || parent == 0)
                    return chain;

                w = parent;
            }

            return {};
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

    bool isFramed (const juce::Component& component)
    {
        const auto window = windowOf (component);

        if (! window)
            return false;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        return windowsUp (*window).size() > 1;
    }

    bool isInFrontOf (const juce::Component& component, const juce::Component& other)
    {
        const auto window = windowOf (component), otherWindow = windowOf (other);

        if (! window || ! otherWindow)
            return true;

        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto up = windowsUp (*window), otherUp = windowsUp (*otherWindow);

        if (up.empty() || otherUp.empty() || up.back() == otherUp.back())
            return true;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (x->xQueryTree (window->display, x->xRootWindow (window->display, x->xDefaultScreen (window->display)),
                           &root, &parent, &children, &count) == 0)
            return true;

        // Bottom first.
        int index = -1, otherIndex = -1;

        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == up.back())       index = (int) i;
            if (children[i] == otherUp.back())  otherIndex = (int) i;
        }

        if (children != nullptr)
            x->xFree (children);

        return index < 0 || otherIndex < 0 || index > otherIndex;
    }

    void putInFrontOf (const juce::Component& component, const juce::Component& other)
    {
        const auto window = windowOf (component), otherWindow = windowOf (other);

        if (! window || ! otherWindow)
            return;

        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto up = windowsUp (*window), otherUp = windowsUp (*otherWindow);

        if (up.empty() || otherUp.empty() || up.back() == otherUp.back())
            return;

        // The host's own window around the other component is the highest one the window
        // manager manages (it has WM_STATE); without a manager, the one on the screen.
        auto owner = otherUp.back();
        const auto wmState = x->xInternAtom (window->display, "WM_STATE", True);

        if (wmState != None)
        {
            for (auto it = otherUp.rbegin(); it != otherUp.rend(); ++it)
            {
                ::Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;

                if (x->xGetWindowProperty (window->display, *it, wmState, 0, 1, False, AnyPropertyType,
                                           &type, &format, &items, &after, &data) == Success && data != nullptr)
                    x->xFree (data);

                if (type != None)
                {
                    owner = *it;
                    break;
                }
            }
        }

        x->xChangeProperty (window->display, window->handle, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*> (&owner), 1);

        // Raised through the window manager, where one runs, so that it knows.
        x->xMapRaised (window->display, window->handle);
        x->xFlush (window->display);
    }

    void activate (const juce::Component& component)
    {
        const auto window = windowOf (component);

        if (! window)
            return;

        auto* x = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto activeWindow = x->xInternAtom (window->display, "_NET_ACTIVE_WINDOW", False);

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.message_type = activeWindow;
        event.xclient.window = window->handle;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;

        const auto root = x->xRootWindow (window->display, x->xDefaultScreen (window->display));
        x->xSendEvent (window->display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        x->xFlush (window->display);
    }

    void readEventsLeftWaiting (const juce::Component& component)
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

        if (system == nullptr || system->getDisplay() == nullptr)
            return;

        auto* x = juce::X11Symbols::getInstance();

        {
            // Only what the queue holds already: this asks the system nothing, and is all that
            // is done while nothing waits.
            juce::XWindowSystemUtilities::ScopedXLock lock;

            if (x->xEventsQueued (system->getDisplay(), QueuedAlready) == 0)
                return;
        }

        const auto window = windowOf (component);

        if (! window)
            return;

        juce::XWindowSystemUtilities::ScopedXLock lock;

        // A type of its own, made once: the framework takes a message of no type for one of
        // the window manager's where the manager's types do not exist (its close request
        // among them).
        static ::Display* typeMadeFor = nullptr;
        static ::Atom type = None;

        if (typeMadeFor != window->display)
        {
            type = x->xInternAtom (window->display, "LMT_READ_WAITING_EVENTS", False);
            typeMadeFor = window->display;
        }

        // Sent back to this connection (an event with no mask goes to the window's maker), it
        // wakes the framework's loop, which then reads the whole queue; the framework does
        // nothing with a message of a type it does not know.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.window = window->handle;
        event.xclient.message_type = type;
        event.xclient.format = 32;

        x->xSendEvent (window->display, window->handle, False, NoEventMask, &event);
        x->xFlush (window->display);
    }

    void keepErrorsFromHost()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

        if (system == nullptr || system->getDisplay() == nullptr)
            return;

        ownDisplay = system->getDisplay();
        handOnTo (juce::X11Symbols::getInstance()->xSetErrorHandler (keepOwnErrors));

        if (ErrorShield::instance == nullptr)
            ErrorShield::instance = new ErrorShield();
    }

    int numErrorsKept() noexcept
    {
        return errorsKept.load();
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
    bool isFramed (const juce::Component&)                          { return false; }
    bool isInFrontOf (const juce::Component&, const juce::Component&) { return true; }
    void putInFrontOf (const juce::Component&, const juce::Component&) {}
    void activate (const juce::Component&)                          {}
    void readEventsLeftWaiting (const juce::Component&)             {}
    void keepErrorsFromHost()                                       {}
    int numErrorsKept() noexcept                                    { return 0; }
   #endif
}
