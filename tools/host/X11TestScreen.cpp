#include "tools/host/X11TestScreen.h"

// Xlib's macros (None, Bool, Status...) stay in this file, away from JUCE's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <vector>

struct X11TestScreen::Impl
{
    ~Impl()
    {
        for (auto w : windows)
            XDestroyWindow (display, w);

        XCloseDisplay (display);
    }

    void flush()    { XSync (display, False); }

    Display* display = nullptr;
    std::vector<Window> windows;
};

std::unique_ptr<X11TestScreen> X11TestScreen::open()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        return {};
    }

    auto impl = std::make_unique<Impl>();
    impl->display = display;
    return std::unique_ptr<X11TestScreen> (new X11TestScreen (std::move (impl)));
}

X11TestScreen::X11TestScreen (std::unique_ptr<Impl> i) : impl (std::move (i)) {}
X11TestScreen::~X11TestScreen() = default;

unsigned long X11TestScreen::createWindow (int width, int height)
{
    auto* d = impl->display;
    const auto screen = DefaultScreen (d);
    const auto window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned int) width, (unsigned int) height,
                                             0, BlackPixel (d, screen), BlackPixel (d, screen));
    XMapWindow (d, window);
    impl->flush();
    impl->windows.push_back (window);
    return (unsigned long) window;
}

void X11TestScreen::moveTo (int x, int y)
{
    XTestFakeMotionEvent (impl->display, -1, x, y, CurrentTime);
    impl->flush();
}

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

namespace
{
    void tapKeysym (Display* display, KeySym keysym)
    {
        const auto keycode = XKeysymToKeycode (display, keysym);

        if (keycode == 0)
            return;

        XTestFakeKeyEvent (display, keycode, True, CurrentTime);
        XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    }
}

void X11TestScreen::typeText (const char* text)
{
    for (auto* c = text; *c != 0; ++c)
    {
        const char name[2] = { *c, 0 };
        const auto keysym = *c == ' ' ? XK_space : *c == '.' ? XK_period : *c == '-' ? XK_minus : XStringToKeysym (name);
        tapKeysym (impl->display, keysym);
        impl->flush();
    }
}

void X11TestScreen::pressKey (const char* keysymName)
{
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
