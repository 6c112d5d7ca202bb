/*
 * Slides one child strip between y = 0 and just above the top edge, as a state machine moved on by
 * setShown, a timer and the Desktop animator's change messages. An animated show waits on the
 * timer, slides, and becomes shown in the change callback; an animated hide slides first, then
 * waits before finishHiding. One timer serves both waits, so state must be set before it starts. A
 * turn in mid-slide is requested in setShown and made in the change callback.
 */
#include "widgets/KvSnapshotsAnimated.h"

namespace
{
    juce::ComponentAnimator& animator()   { return juce::Desktop::getInstance().getAnimator(); }
}

KvSnapshotsAnimated::KvSnapshotsAnimated()
{
    addAndMakeVisible (strip);
    animator().addChangeListener (this);
}

KvSnapshotsAnimated::~KvSnapshotsAnimated()
{
    // The animator belongs to the Desktop, so the listener must be taken off; doing it before the
    // cancel keeps that change message from coming here.
    animator().removeChangeListener (this);
    animator().cancelAnimation (&strip, false);
}

void KvSnapshotsAnimated::layoutChanged()
{
    if (onLayoutChanged)
        onLayoutChanged();
}

void KvSnapshotsAnimated::slideTo (bool in, int ms, double startSpeed, double endSpeed)
{
    const auto target = juce::Rectangle<int> (0, in ? 0 : -strip.getHeight(), strip.getWidth(), strip.getHeight());
    animator().animateComponent (&strip, target, 1.0f, ms, false, startSpeed, endSpeed);
}

void KvSnapshotsAnimated::finishHiding()
{
    // State is set before layoutChanged, so a callback that asks isShown() gets false. The strip
    // is parked afterwards because the callback may have changed this holder's height.
    strip.setVisible (false);
    state = hidden;
    layoutChanged();
    strip.setBounds (0, -getHeight(), getWidth(), getHeight());
}

void KvSnapshotsAnimated::setShown (bool show, bool animate)
{
    if (! animate)
    {
        stopTimer();
        animator().cancelAnimation (&strip, false);
        reversePending = false;

        const int h = strip.getHeight();
        strip.setBounds (0, show ? 0 : -h, strip.getWidth(), h);
        strip.setVisible (show);
        state = show ? shown : hidden;
        layoutChanged();
        return;
    }

    // A running timer means one of the two waits. A show in the wait after a slide out turns it
    // into a full 200 ms wait before a slide in; a hide needs no slide and finishes at once.
    if (isTimerRunning())
    {
        if (show && state == slidingOut)
        {
            state = slidingIn;
            strip.setVisible (true);
            startTimer (delayMs);
        }
        else if (! show)
        {
            stopTimer();
            finishHiding();
        }
        return;
    }

    if (animator().isAnimating (&strip))
    {
        if ((show && state == slidingIn) || (! show && state == slidingOut))
            return;

        // state keeps the old direction for now: the callback reads it to know which way to turn.
        reversePending = true;
        animator().cancelAnimation (&strip, false);   // the turn is made in the change callback
        return;
    }

    if (show)
    {
        if (state == shown)
            return;

        state = slidingIn;
        strip.setVisible (true);
        layoutChanged();
        startTimer (delayMs);
    }
    else
    {
        if (state == hidden)
            return;

        state = slidingOut;
        slideTo (false, slideMs, 2.0, 1.0);
    }
}

void KvSnapshotsAnimated::timerCallback()
{
    stopTimer();

    if (state == slidingIn)
        slideTo (true, slideMs, 10.0, 0.0);
    else if (state == slidingOut)
        finishHiding();
}

void KvSnapshotsAnimated::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (reversePending)
    {
        reversePending = false;
        const float h = (float) juce::jmax (1, getHeight());
        const float up = (float) -strip.getY();

        if (state == slidingIn)
        {
            state = slidingOut;
            slideTo (false, juce::roundToInt (slideMs * up / h), 2.0, 0.0);
        }
        else if (state == slidingOut)
        {
            state = slidingIn;
            slideTo (true, juce::roundToInt (slideMs * (1.0f - up / h)), 2.0, 0.0);
        }
        return;
    }

    // The animator also reports starts, and the moves of other components; a message that finds
    // the strip still moving is not its arrival.
    if (source != &animator() || animator().isAnimating (&strip))
        return;

    if (state == slidingIn)
    {
        strip.setBounds (0, 0, getWidth(), getHeight());
        state = shown;
    }
    else if (state == slidingOut)
    {
        startTimer (delayMs / 2);
    }
}

void KvSnapshotsAnimated::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1c1c));
}

void KvSnapshotsAnimated::resized()
{
    // During a slide the bounds belong to the animator, so the sliding states are left alone here.
    if (state == shown)
        strip.setBounds (0, 0, getWidth(), getHeight());
    else if (state == hidden)
        strip.setBounds (0, -getHeight(), getWidth(), getHeight());
}
