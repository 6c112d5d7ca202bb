#pragma once

#include "widgets/KvSnapshots.h"

/**
    The holder under the menu bar that slides the snapshot strip in from above and out
    again with the Desktop's component animator. A show makes the strip visible at once
    (onLayoutChanged: the editor grows) and slides it in 200 ms later over 350 ms; a hide
    slides it out over 350 ms and hides it 100 ms after (onLayoutChanged: the editor
    shrinks). A turn during a slide starts from where the strip stands.

    Threads: message thread.
*/
class KvSnapshotsAnimated  : public juce::Component,
                             private juce::ChangeListener,
                             private juce::Timer
{
public:
    enum State { shown = 0, hidden = 1, slidingIn = 2, slidingOut = 3 };

    KvSnapshotsAnimated();
    ~KvSnapshotsAnimated() override;

    void setShown (bool show, bool animate = false);

    /** Shown or sliding. */
    bool isShown() const noexcept   { return state != hidden; }
    State getState() const noexcept { return state; }

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onLayoutChanged;
    KvSnapshots strip;

    static constexpr int slideMs = 350;
    static constexpr int delayMs = 200;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void layoutChanged();
    void slideTo (bool in, int ms, double startSpeed, double endSpeed);
    void finishHiding();

    State state = shown;
    bool reversePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSnapshotsAnimated)
};
