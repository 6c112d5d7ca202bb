#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

/**
    Fades components in and out, one step per displayed frame: each running fade is a task
    driven by a VBlank callback on the faded component; a 100 ms timer only retires tasks
    whose fade has finished. Starting a fade on a component that already has a task turns
    that task round from the alpha it has reached.

    Broadcasts "AnimStart: <component id>" when a task is created and "AnimEnd: <id>" when
    the timer retires one.

    Threads: message thread (frames, timer and callers).
*/
class KvVBlankComponentAnimator  : public juce::ActionBroadcaster,
                                   private juce::Timer
{
public:
    /** One running fade. The fade arithmetic is `step`, which the frame callback feeds
        with the milliseconds since the previous frame. */
    class InternalAnimationTask  : private juce::ComponentListener
    {
    public:
        InternalAnimationTask (juce::Component& component, std::function<void()> onStart);
        ~InternalAnimationTask() override;

        void restart (int ms, float destAlpha, double startSpeed, double endSpeed);

        /** Advances the fade by `elapsedMs`; false once it has finished (the component is
            then at its target alpha, or gone). */
        bool step (double elapsedMs);

        /** One displayed frame: the elapsed time since the previous one, `advanceFrame`. */
        void frame();

        /** A frame `elapsedMs` after the previous one: `step`, which tells whether the fade
            still runs, then a repaint of the component. */
        bool advanceFrame (double elapsedMs);

        bool isRunning() const noexcept     { return running.load(); }
        juce::Component* getComponent() const noexcept  { return component.getComponent(); }

        std::function<void()> onComplete;

    private:
        void componentBeingDeleted (juce::Component&) override;
        void finish();

        juce::Component::SafePointer<juce::Component> component;
        std::unique_ptr<juce::VBlankAttachment> vblank;
        int msElapsed = 0;
        int msTotal = 1;
        double lastProgress = 0.0;
        double alpha = 1.0;
        float destAlpha = 1.0f;
        bool isChangingAlpha = false;
        double startSpeed = 1.0, midSpeed = 1.0, endSpeed = 1.0;
        juce::uint32 lastFrameTime = 0;
        double pendingMs = 0.0;
        std::atomic<bool> running { true };

        JUCE_DECLARE_NON_COPYABLE (InternalAnimationTask)
    };

    KvVBlankComponentAnimator() = default;
    ~KvVBlankComponentAnimator() override;

    /** Makes the component visible and brings it to alpha 1 over `ms`; nothing when it is
        null, or visible and already opaque. */
    void fadeIn (juce::Component* component, int ms);

    /** Brings the component to alpha 0 over `ms`, then hides it; nothing when it is null or
        not showing. */
    void fadeOut (juce::Component* component, int ms);

    /** The component's task, or null. */
    InternalAnimationTask* findTask (const juce::Component* component) const noexcept;
    int getNumTasks() const noexcept    { return tasks.size(); }

    /** Retires finished tasks now (the timer's work). */
    void retireFinishedTasks();

private:
    void timerCallback() override;
    void startFade (juce::Component& component, int ms, float destAlpha,
                    std::function<void()> onStart, std::function<void()> onComplete);

    juce::OwnedArray<InternalAnimationTask> tasks;

    JUCE_DECLARE_NON_COPYABLE (KvVBlankComponentAnimator)
};
