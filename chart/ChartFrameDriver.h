#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    Runs a chart fade on the display's frames: for 250 ms after the last (re)start each
    frame hands the time since the previous one to `onFrame`, then `onFinish` runs once and
    the driver detaches from the display. It is attached to the display's frames only while
    a fade runs.

    Threads: message thread (the frames come there).
*/
class ChartFrameDriver
{
public:
    static constexpr double fadeMs = 250.0;

    /** (Re)starts the 250 ms; attaches to the component's display when not running. */
    void start (juce::Component& component);

    /** One display frame at `nowMs` (juce::Time::getMillisecondCounterHiRes). */
    void advanceFrame (double nowMs);

    /** Detaches without finishing. */
    void stop()                                 { vblank = {}; }

    bool isRunning() const noexcept             { return ! vblank.isEmpty(); }

    std::function<void (double elapsedMs)> onFrame;
    std::function<void()> onFinish;

private:
    mutable juce::VBlankAttachment vblank;
    double lastFrameTime = 0.0;
    double elapsed = 0.0;
};
