// lmt_find_window: the shown windows of exactly a name on the display DISPLAY names, for the
// shell checks of the Standalone. Other programs' windows that are destroyed during the walk
// (a desktop that is starting, a window manager's frames) are passed over: a search that ends
// at the first such error, as xdotool's does, finds nothing on a busy desktop.

// Xlib's macros (None, Bool, Status...) stay in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
    const char* const usage =
        "usage: lmt_find_window [--all] NAME\n"
        "Prints the ids (decimal) of the shown windows on the display DISPLAY names whose name\n"
        "(_NET_WM_NAME or WM_NAME) is exactly NAME, one a line, in the order of the window tree. With --all, windows\n"
        "that are not shown too. Windows destroyed during the search are passed over.\n"
        "Exits 0 when one was found, 1 when none was, 2 on bad arguments, 3 when the display\n"
        "cannot be opened.\n";

    int passOver (Display*, XErrorEvent*)   { return 0; }

    // The text of a name property, whatever its type (JUCE gives WM_NAME as UTF8_STRING).
    std::string propertyText (Display* display, Window window, Atom property)
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;

        if (XGetWindowProperty (display, window, property, 0, 4096, False, AnyPropertyType, &actualType,
                                &format, &count, &after, &data) == Success
            && data != nullptr && format == 8)
            text.assign (reinterpret_cast<const char*> (data), count);

        if (data != nullptr)
            XFree (data);

        return text;
    }

    struct Search
    {
        Display* display;
        std::string name;
        bool all;
        Atom netName;
        std::vector<Window> found;

        void walk (Window window, int depth)
        {
            if (depth > 64)
                return;

            if (window != DefaultRootWindow (display))
            {
                XWindowAttributes attributes {};

                if (XGetWindowAttributes (display, window, &attributes) == 0)
                    return;     // gone

                if (! all && attributes.map_state != IsViewable)
                    return;     // nor is anything inside it shown

                if (propertyText (display, window, netName) == name
                    || propertyText (display, window, XA_WM_NAME) == name)
                    found.push_back (window);
            }

            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return;

            const std::vector<Window> inside (children, children + count);

            if (children != nullptr)
                XFree (children);

            for (auto child : inside)
                walk (child, depth + 1);
        }
    };
}

int main (int argc, char** argv)
{
    bool all = false;
    std::vector<std::string> names;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (arg == "--all")
            all = true;
        else if (arg.rfind ("--", 0) == 0)
        {
            std::cerr << "lmt_find_window: unknown option \"" << arg << "\"\n" << usage;
            return 2;
        }
        else
            names.push_back (arg);
    }

    if (names.size() != 1 || names.front().empty())
    {
        std::cerr << "lmt_find_window: give one name, not empty\n" << usage;
        return 2;
    }

    const char* displayName = std::getenv ("DISPLAY");

    if (displayName == nullptr || *displayName == 0)
    {
        std::cerr << "lmt_find_window: DISPLAY is not set\n";
        return 3;
    }

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::cerr << "lmt_find_window: cannot open the display " << displayName << "\n";
        return 3;
    }

    XSetErrorHandler (passOver);

    Search search { display, names.front(), all,
                    XInternAtom (display, "_NET_WM_NAME", False), {} };
    search.walk (DefaultRootWindow (display), 0);
    XCloseDisplay (display);

    for (auto window : search.found)
        std::cout << window << "\n";

    return search.found.empty() ? 1 : 0;
}
