/*
 * Passes each frame's elapsed milliseconds to onFrame until fadeMs is reached; that last frame
 * calls only onFinish. Restarting a running fade resets the total but keeps the attachment and
 * last frame time.
 */
#include "chart/ChartFrameDriver.h"

void ChartFrameDriver::start (juce::Component& component)
{
    elapsed = 0.0;

    if (vblank.isEmpty())
    {
        lastFrameTime = juce::Time::getMillisecondCounterHiRes();
        vblank = juce::VBlankAttachment (&component, [this] { advanceFrame (juce::Time::getMillisecondCounterHiRes()); });
    }
}

void ChartFrameDriver::advanceFrame (double nowMs)
{
    const auto dt = nowMs - lastFrameTime;
    lastFrameTime = nowMs;
    elapsed += dt;

    if (elapsed < fadeMs)
    {
        if (onFrame)
            onFrame (dt);

        return;
    }

    // Detached first: the finish may start a new fade.
    vblank = {};

    if (onFinish)
        onFinish();
}
