#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

/**
    A window of the host's own on the X display, and the pointer driven through the XTest
    extension, so that a plug-in view embedded in that window gets its mouse events from
    the X server exactly as it would from a user's hand.

    On a bare Xvfb a window stays where it was made (the top-left corner by default), so
    window and screen coordinates are the same; where a window manager runs, it frames the
    window and may place it elsewhere (screenPositionOf tells where it is). Keys go on from a
    focused window of the host's to the view embedded in it, as a host passes them. X errors
    are tolerated: without a window manager some atoms a plug-in asks for do not exist, and
    Xlib's default handler would end the process on the first one.

    Threads: the host's message thread.
*/
class X11TestScreen
{
public:
    /** The display named by DISPLAY with XTest, or null when there is none. */
    static std::unique_ptr<X11TestScreen> open();
    ~X11TestScreen();

    /** The connection to the display (an Xlib Display*), which errors this one caused name. */
    void* nativeDisplay() const;

    /** How a window manager, where one runs, is to treat a new window. */
    enum class Placement
    {
        asTheManagerLikes,  ///< framed, and placed where the manager likes
        keptWhereAsked,     ///< framed, its frame's corner where asked (as a user placed it)
        unmanaged           ///< no frame, left alone by the manager (a strip of the host's own)
    };

    /** A new mapped window of that size at (x, y) (the top-left corner by default); returns
        its X window id. */
    unsigned long createWindow (int width, int height, int x = 0, int y = 0,
                                Placement placement = Placement::asTheManagerLikes);

    /** Where a window's top-left corner is on the screen now, as x and y (a window manager's
        frame moves a window it holds away from where it was asked to be). */
    std::pair<int, int> screenPositionOf (unsigned long window);

    /** Whether the window shows on the screen (mapped, and its parents too). Where a window
        manager runs, a window made or shown again is mapped only once the manager has framed
        and placed it. */
    bool isViewable (unsigned long window);

    /** Returns once a window manager, where one runs, has handled every event sent before
        (a press it takes first to give the keyboard to the window pressed in and passes on
        afterwards), or after a minute; at once where none runs. Returns false when it timed out. */
    bool waitForWindowManager();

    /** Hides (unmaps) or shows again (maps) a window made by createWindow, as a host hides a
        plug-in's window instead of closing its editor. */
    void setMapped (unsigned long window, bool mapped);

    /** Destroys a window made by createWindow, and every window inside it, as a host destroys
        its own window around a plug-in's view. */
    void destroyWindow (unsigned long window);

    /** Moves a top-level window itself (on a bare Xvfb there is no window manager to ask). */
    void moveWindow (unsigned long window, int x, int y);

    /** Whether window a shows in front of window b: the windows on the screen that hold them
        (a window manager's frames, where one runs) are stacked so. Any windows of the display. */
    bool isInFrontOf (unsigned long a, unsigned long b);

    /** The window a window manager names as the active one (EWMH), or 0 where none is named. */
    unsigned long activeWindow();

    /** The window that has the keyboard now (the X input focus), or 0 where none has. */
    unsigned long keyboardFocusWindow();

    /** Whether a window is that one or lies inside it. */
    bool isWithin (unsigned long window, unsigned long ancestor);

    /** From now on, notes every change (place, size, stacking) of the window on the screen that
        holds this one (a window manager's frame, where one runs). */
    void watchTopLevelOf (unsigned long window);

    /** Milliseconds since the watched window last changed, or since it was first watched. */
    int millisecondsSinceWatchedChange();

    /** The screen's pixels in that area, row by row, each 0xRRGGBB. */
    std::vector<unsigned int> grab (int x, int y, int width, int height);

    /** The top-level windows now mapped whose name is that text: their areas on the screen,
        as x, y, width, height. */
    std::vector<std::vector<int>> findWindowsNamed (const std::string& name);

    void moveTo (int x, int y);
    void pressLeft();
    void releaseLeft();

    /** A double click of the left button where the pointer is, its four events spaced by the X
        server's clock (30 ms held, 60 ms apart): a slow client between them cannot stretch it
        into two single clicks. */
    void doubleClickLeft();

    /** Types the text's characters (lower-case letters, digits, space, '.', '-') on the keyboard. */
    void typeText (const char* text);

    /** Presses and releases one key named by its X keysym name ("Return", "Escape"). */
    void pressKey (const char* keysymName);

    /** One notch of the vertical wheel, away from the user (up) or towards them. */
    void wheelNotch (bool up);

    struct Impl;

private:
    void passKeyboardToEmbeddedView();

    explicit X11TestScreen (std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;
};
