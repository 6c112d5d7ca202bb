/*
 * Drives an X display for tests: it puts up plain windows, injects mouse and key input through the
 * XTest extension, and reads back positions, stacking, focus and pixels. Everything shares the one
 * connection held in Impl, together with the list of windows created here, which the name search
 * and the keyboard hand-over use to tell the host's own windows from others. Requests are followed
 * by a round trip to the server, so the next call finds them carried out there. A window manager
 * works in its own time, which is why waiting for it is a separate step.
 */
#include "tools/host/X11TestScreen.h"

// Xlib's macros (None, Bool, Status...) stay in this file, away from JUCE's names.
#include <functional>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

struct X11TestScreen::Impl
{
    // The windows go before the connection, since destroying them needs it. Windows already
    // removed by destroyWindow have left the list and are not destroyed a second time.
    ~Impl()
    {
        if (probe != 0)
            XDestroyWindow (display, probe);

        for (auto w : windows)
            XDestroyWindow (display, w);

        XCloseDisplay (display);
    }

    // XSync waits until the server has handled every request so far, where XFlush would only send
    // them. False keeps the received events in the queue, where millisecondsSinceWatchedChange
    // counts them.
    void flush()    { XSync (display, False); }

    Display* display = nullptr;
    std::vector<Window> windows;
    // The window directly under the root that is being watched, which may be a window manager's
    // frame instead of the window asked about; 0 when there is none.
    Window watched = 0;
    Window probe = 0;   // never shown: the window manager is asked about its frame, to hear back
    // When a change was last read from the queue, not when the server made it.
    std::chrono::steady_clock::time_point lastWatchedChange;
};

// Gives null when there is no display to connect to or the server lacks XTest, so a returned
// object can always send input.
std::unique_ptr<X11TestScreen> X11TestScreen::open()
{
    // Xlib's default handler ends the process on an error such as BadWindow. Windows can vanish
    // between two calls here, so errors are swallowed and show up only as failed return values.
    // The handler holds for the whole process, so for other X connections in it too.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        // No Impl owns the connection yet, so it has to be closed by hand on this path.
        XCloseDisplay (display);
        return {};
    }

    auto impl = std::make_unique<Impl>();
    impl->display = display;
    return std::unique_ptr<X11TestScreen> (new X11TestScreen (std::move (impl)));
}

X11TestScreen::X11TestScreen (std::unique_ptr<Impl> i) : impl (std::move (i)) {}
X11TestScreen::~X11TestScreen() = default;

void* X11TestScreen::nativeDisplay() const
{
    return impl->display;
}

// The placement is settled before the window is mapped, because that is when a window manager
// reads the hints and the override flag. The window stays in the list until destroyWindow or the
// end of this object.
unsigned long X11TestScreen::createWindow (int width, int height, int x, int y, Placement placement)
{
    auto* d = impl->display;
    const auto screen = DefaultScreen (d);
    const auto window = XCreateSimpleWindow (d, RootWindow (d, screen), x, y, (unsigned int) width, (unsigned int) height,
                                             0, BlackPixel (d, screen), BlackPixel (d, screen));

    if (placement == Placement::keptWhereAsked)
    {
        XSizeHints hints {};
        // Marks the position as chosen by the user and the program, which asks the window manager
        // to keep it instead of placing the window itself.
        hints.flags = USPosition | PPosition;
        hints.x = x;
        hints.y = y;
        XSetWMNormalHints (d, window, &hints);
    }
    else if (placement == Placement::unmanaged)
    {
        XSetWindowAttributes attributes {};
        // A window with override_redirect is mapped without the window manager stepping in, so it
        // gets no frame and stays where it was put.
        attributes.override_redirect = True;
        XChangeWindowAttributes (d, window, CWOverrideRedirect, &attributes);
    }

    XMapWindow (d, window);
    // The server has the map request after this, but a window manager may still have to act on it;
    // isViewable tells when the window is really up.
    impl->flush();
    impl->windows.push_back (window);
    return (unsigned long) window;
}

std::pair<int, int> X11TestScreen::screenPositionOf (unsigned long window)
{
    auto* d = impl->display;
    int x = 0, y = 0;
    Window child = 0;
    // Translates the window's own origin into root coordinates, so the offset of any frame around
    // it is counted in. If the window no longer exists, x and y stay 0.
    XTranslateCoordinates (d, (Window) window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y };
}

bool X11TestScreen::isViewable (unsigned long window)
{
    XWindowAttributes attributes;
    // IsViewable requires every ancestor to be mapped too; a mapped window inside an unmapped
    // parent does not count.
    return XGetWindowAttributes (impl->display, (Window) window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// True once the window manager has answered, or at once when there is none; false when no answer
// came within a minute.
bool X11TestScreen::waitForWindowManager()
{
    auto* d = impl->display;
    const auto root = DefaultRootWindow (d);
    // True asks only for an atom that already exists. If nobody ever made it, no manager can have
    // set the property, and the result is 0.
    const auto check = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
    bool managed = false;

    if (check != 0)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        managed = XGetWindowProperty (d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
                   && type == XA_WINDOW && count == 1;

        if (data != nullptr)
            XFree (data);
    }

    if (! managed)
        return true;

    // The manager handles its events in order: once it answers a request for a frame's size
    // (EWMH's _NET_REQUEST_FRAME_EXTENTS, for a window it never holds), it has handled every
    // press sent before, and passed each on to the window pressed in.
    if (impl->probe == 0)
        impl->probe = XCreateSimpleWindow (d, root, 0, 0, 1, 1, 0, 0, 0);

    const auto extents = XInternAtom (d, "_NET_FRAME_EXTENTS", False);
    // Removes the answer to an earlier wait, which the loop below would otherwise take for the
    // answer to this request.
    XDeleteProperty (d, impl->probe, extents);

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = impl->probe;
    request.xclient.message_type = XInternAtom (d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Requests to a window manager go to the root window with these two masks, since those are the
    // events it selects there.
    XSendEvent (d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    impl->flush();

    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (1); std::chrono::steady_clock::now() < end;)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // XGetWindowProperty also returns Success for a property that is not set, with a type of
        // 0, so the type is what shows that the answer is there.
        const auto answered = XGetWindowProperty (d, impl->probe, extents, 0, 4, False, AnyPropertyType, &type, &format,
                                                  &count, &remaining, &data) == Success && type != 0;

        if (data != nullptr)
            XFree (data);

        if (answered)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return false;
}

void X11TestScreen::setMapped (unsigned long window, bool mapped)
{
    if (mapped)
        XMapWindow (impl->display, (Window) window);
    else
        XUnmapWindow (impl->display, (Window) window);

    impl->flush();
}

void X11TestScreen::destroyWindow (unsigned long window)
{
    XDestroyWindow (impl->display, (Window) window);
    impl->flush();
    impl->windows.erase (std::remove (impl->windows.begin(), impl->windows.end(), (Window) window), impl->windows.end());
}

void X11TestScreen::moveWindow (unsigned long window, int x, int y)
{
    XMoveWindow (impl->display, (Window) window, x, y);
    impl->flush();
}

namespace
{
    // A window's children, bottom of the stacking order first.
    std::vector<Window> childrenOf (Display* d, Window w)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;

        if (XQueryTree (d, w, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            // Copied because Xlib's array has to be freed. The result is empty both for a window
            // without children and for a failed query.
            result.assign (children, children + count);
            XFree (children);
        }

        return result;
    }

    // The window on the screen (a child of the root window) that holds this one; 0 for none.
    Window topLevelOf (Display* d, Window w)
    {
        // Climbs until the parent is the root: for a client inside a frame the frame is returned,
        // for an unframed window the window itself.
        for (;;)
        {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
                return 0;

            if (children != nullptr)
                XFree (children);

            if (parent == root || parent == 0)
                return w;

            w = parent;
        }
    }
}

bool X11TestScreen::isInFrontOf (unsigned long a, unsigned long b)
{
    auto* d = impl->display;
    impl->flush();
    const auto topA = topLevelOf (d, (Window) a), topB = topLevelOf (d, (Window) b);

    // Two windows under the same top level have no order among the root's children, so neither
    // counts as in front.
    if (topA == 0 || topB == 0 || topA == topB)
        return false;

    const auto stack = childrenOf (d, RootWindow (d, DefaultScreen (d)));
    const auto placeA = std::find (stack.begin(), stack.end(), topA);
    const auto placeB = std::find (stack.begin(), stack.end(), topB);
    // The list runs from bottom to top, so the later place is the one in front: with { B, C, A },
    // A is at 2 and B at 0, and A is in front of B.
    return placeA != stack.end() && placeB != stack.end() && placeA > placeB;
}

unsigned long X11TestScreen::activeWindow()
{
    auto* d = impl->display;
    impl->flush();
    const auto property = XInternAtom (d, "_NET_ACTIVE_WINDOW", True);

    if (property == 0)
        return 0;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    unsigned long active = 0;

    // Xlib hands out format 32 items as longs, which are 8 bytes on 64-bit Linux, hence the read
    // through a long pointer.
    if (XGetWindowProperty (d, RootWindow (d, DefaultScreen (d)), property, 0, 1, False, XA_WINDOW,
                            &type, &format, &count, &remaining, &data) == Success
        && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        active = (unsigned long) *reinterpret_cast<const long*> (data);

    if (data != nullptr)
        XFree (data);

    return active;
}

unsigned long X11TestScreen::keyboardFocusWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (impl->display, &focus, &revert);
    // PointerRoot means that the keyboard follows the pointer and no particular window holds it,
    // so it is reported as 0, like no focus at all.
    return focus == PointerRoot ? 0 : (unsigned long) focus;
}

// A window counts as within itself. The climb stops below the root, so the root is not found as an
// ancestor of other windows.
bool X11TestScreen::isWithin (unsigned long window, unsigned long ancestor)
{
    for (auto w = (Window) window; w != 0;)
    {
        if (w == (Window) ancestor)
            return true;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (impl->display, w, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        w = parent == root ? 0 : parent;
    }

    return false;
}

void X11TestScreen::watchTopLevelOf (unsigned long window)
{
    auto* d = impl->display;
    impl->watched = topLevelOf (d, (Window) window);

    // Asks for events when this window is moved, resized, mapped, unmapped or restacked. The top
    // level is watched because a window manager moves its frame, not the client inside it.
    if (impl->watched != 0)
        XSelectInput (d, impl->watched, StructureNotifyMask);

    impl->flush();
    impl->lastWatchedChange = std::chrono::steady_clock::now();
}

int X11TestScreen::millisecondsSinceWatchedChange()
{
    auto* d = impl->display;
    impl->flush();

    // Empties the connection's whole event queue; events of other windows are dropped. A change
    // counts from the moment it is read here, so one that waited 300 ms unread still gives a
    // result near 0.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        if (event.xany.window == impl->watched)
            impl->lastWatchedChange = std::chrono::steady_clock::now();
    }

    return (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - impl->lastWatchedChange).count();
}

// Reads from the root window, so the pixels are what the screen shows there, overlapping windows
// included. They come row by row: with a width of 100, column 5 of row 2 is at index 205. The
// result is empty when the server refuses the rectangle, as it does for one reaching off the
// screen.
std::vector<unsigned int> X11TestScreen::grab (int x, int y, int width, int height)
{
    auto* d = impl->display;
    impl->flush();
    std::vector<unsigned int> pixels;
    auto* image = XGetImage (d, RootWindow (d, DefaultScreen (d)), x, y, (unsigned int) width, (unsigned int) height,
                             AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    pixels.reserve ((size_t) (width * height));

    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back ((unsigned int) (XGetPixel (image, column, row) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}

namespace
{
    // The window's name as it set it, in whatever encoding (JUCE sets it as UTF-8 text).
    bool isNamed (Display* d, Window w, const std::string& name)
    {
        XTextProperty property;

        if (XGetWMName (d, w, &property) == 0 || property.value == nullptr)
            return false;

        // The value's length is given by nitems, and the whole name has to match byte for byte.
        const bool same = std::string (reinterpret_cast<const char*> (property.value), property.nitems) == name;
        XFree (property.value);
        return same;
    }
}

// Each match is given as { x, y, width, height } with the position in root coordinates. Windows
// that are not viewable are skipped with all they hold, and the search does not go inside a match.
std::vector<std::vector<int>> X11TestScreen::findWindowsNamed (const std::string& name)
{
    auto* d = impl->display;
    impl->flush();
    std::vector<std::vector<int>> found;
    const auto root = RootWindow (d, DefaultScreen (d));

    // A window of the screen, or one a window manager's frame holds (a level or two down); the
    // host's own windows hold embedded views, not windows of their own.
    const std::function<void (Window, int)> look = [&] (Window w, int depth)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
            return;

        if (isNamed (d, w, name))
        {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates (d, w, root, 0, 0, &x, &y, &child);
            found.push_back ({ x, y, attributes.width, attributes.height });
            return;
        }

        const bool hostsOwn = std::find (impl->windows.begin(), impl->windows.end(), w) != impl->windows.end();

        // The root's children are looked at with depth 1, so the search ends with their
        // grandchildren at depth 3. A host window can itself match by name, but its children are
        // not looked at.
        if (depth < 3 && ! hostsOwn)
            for (auto c : childrenOf (d, w))
                look (c, depth + 1);
    };

    for (auto w : childrenOf (d, root))
        look (w, 1);

    return found;
}

void X11TestScreen::moveTo (int x, int y)
{
    // The -1 stands for the screen the pointer is on; x and y are absolute positions there.
    XTestFakeMotionEvent (impl->display, -1, x, y, CurrentTime);
    impl->flush();
}

// The press lands wherever the pointer is, so moveTo comes first, and the button stays down until
// releaseLeft, which makes drags possible.
void X11TestScreen::pressLeft()
{
    XTestFakeButtonEvent (impl->display, 1, True, CurrentTime);
    impl->flush();
}

void X11TestScreen::releaseLeft()
{
    XTestFakeButtonEvent (impl->display, 1, False, CurrentTime);
    impl->flush();
}

void X11TestScreen::doubleClickLeft()
{
    // Each delay is the server's wait before it takes that event.
    XTestFakeButtonEvent (impl->display, 1, True, CurrentTime);
    XTestFakeButtonEvent (impl->display, 1, False, 30);
    // The delays add up: release at 30 ms, second press at 90 ms, last release at 120 ms after the
    // first press.
    XTestFakeButtonEvent (impl->display, 1, True, 60);
    XTestFakeButtonEvent (impl->display, 1, False, 30);
    impl->flush();
}

namespace
{
    void tapKeysym (Display* display, KeySym keysym)
    {
        const auto keycode = XKeysymToKeycode (display, keysym);

        // A keysym that no key of the current layout produces, or an unknown name, has no keycode
        // and is skipped without a sign.
        if (keycode == 0)
            return;

        XTestFakeKeyEvent (display, keycode, True, CurrentTime);
        XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    }
}

void X11TestScreen::passKeyboardToEmbeddedView()
{
    // A window manager gives the keyboard to the window it holds, the host's own; a host passes
    // it on to the plug-in's view embedded there, as it would its own widgets. The keys wait for
    // the manager to have handled the presses before them: a busy manager hands the keyboard on late.
    waitForWindowManager();
    auto* d = impl->display;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (d, &focus, &revert);

    // The focus is moved only away from one of the host's own windows. If the embedded view or
    // some other window already has it, it stays there.
    if (std::find (impl->windows.begin(), impl->windows.end(), focus) == impl->windows.end())
        return;

    for (auto child : childrenOf (d, focus))
    {
        XWindowAttributes attributes;

        // The server refuses the focus to a window that is not viewable, so hidden children are
        // passed over; the first viewable one from the bottom of the stack gets it.
        if (XGetWindowAttributes (d, child, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            // With RevertToParent the focus falls back to the host's window when the view goes
            // away.
            XSetInputFocus (d, child, RevertToParent, CurrentTime);
            impl->flush();
            return;
        }
    }
}

void X11TestScreen::typeText (const char* text)
{
    passKeyboardToEmbeddedView();

    for (auto* c = text; *c != 0; ++c)
    {
        const char name[2] = { *c, 0 };
        // XStringToKeysym takes keysym names. Letters and digits are their own names, but a space,
        // a period and a minus are not, so these are mapped by hand.
        const auto keysym = *c == ' ' ? XK_space : *c == '.' ? XK_period : *c == '-' ? XK_minus : XStringToKeysym (name);
        tapKeysym (impl->display, keysym);
        impl->flush();
    }
}

// Takes a keysym name such as "Return", and passes the keyboard on first, as typeText does.
void X11TestScreen::pressKey (const char* keysymName)
{
    passKeyboardToEmbeddedView();
    tapKeysym (impl->display, XStringToKeysym (keysymName));
    impl->flush();
}

void X11TestScreen::wheelNotch (bool up)
{
    // X reports a wheel notch as a click of button 4 (up) or 5 (down).
    const unsigned int button = up ? 4 : 5;
    XTestFakeButtonEvent (impl->display, button, True, CurrentTime);
    XTestFakeButtonEvent (impl->display, button, False, CurrentTime);
    impl->flush();
}
