/*
 * Fades a component in and out, checking its alpha, its visibility and the animator's number of
 * tasks. fadeIn and fadeOut can put a task into the animator; each frame moves the alpha on, and a
 * false return means the task has ended. What follows a fade, such as hiding the component, waits
 * until the task is destroyed, so the tests look at the state before and after that. The fixture
 * has no screen, so its tests pass the elapsed milliseconds by hand; the last test lets real
 * display frames drive the fades.
 */
#include "support/MessageLoop.h"
#include "support/TolerateXErrors.h"
#include "widgets/KvVBlankComponentAnimator.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The child starts hidden, as addChildComponent leaves it invisible. The parent is not put on
    // the desktop, so isShowing() stays false even for a visible child.
    struct Faded : ::testing::Test
    {
        Faded()
        {
            parent.setBounds (0, 0, 100, 100);
            parent.addChildComponent (child);
            child.setBounds (10, 10, 20, 20);
        }

        // A displayed frame of `ms` milliseconds, as the VBlank callback would drive it.
        bool frame (double ms)
        {
            // False means either no task or a finished one, so the tests pair it with a check of
            // the alpha.
            auto* task = animator.findTask (&child);
            return task != nullptr && task->advanceFrame (ms);
        }

        juce::Component parent, child;
        // Declared last so that it is destroyed first, while the components its tasks refer to
        // still exist.
        KvVBlankComponentAnimator animator;
    };

}

TEST_F (Faded, FadeInShowsAtOnceAndRisesLinearlyToOpaque)
{
    child.setAlpha (0.0f);
    animator.fadeIn (&child, 200);
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (animator.getNumTasks(), 1);

    // Each 40 ms frame is a fifth of the 200 ms fade: 0.2, 0.4, 0.6, 0.8; the fifth frame ends it
    // at exactly 1.
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_TRUE (frame (40.0));
        EXPECT_NEAR (child.getAlpha(), 0.2f * (float) i, 0.01f) << i;
    }

    EXPECT_FALSE (frame (40.0));
    EXPECT_EQ (child.getAlpha(), 1.0f);

    animator.retireFinishedTasks();
    EXPECT_EQ (animator.getNumTasks(), 0);
    EXPECT_TRUE (child.isVisible());

    animator.fadeIn (&child, 200);   // visible and opaque: nothing to do
    EXPECT_EQ (animator.getNumTasks(), 0);
}

TEST_F (Faded, ZeroAndOneMillisecondFadesCompleteOnTheFirstFrame)
{
    for (int ms : { 0, 1 })
    {
        // Hidden and transparent again for the second round, since fadeIn does nothing for a
        // visible, opaque component.
        child.setVisible (false);
        child.setAlpha (0.0f);
        animator.fadeIn (&child, ms);
        EXPECT_FALSE (frame (0.0)) << ms;
        EXPECT_EQ (child.getAlpha(), 1.0f) << ms;
        animator.retireFinishedTasks();
    }
}

TEST_F (Faded, FadeOutDoesNothingForAComponentNotShowingAndHidesOnlyWhenItsTaskGoes)
{
    child.setVisible (true);
    animator.fadeOut (&child, 100);   // its parent is on no screen: not showing
    EXPECT_EQ (animator.getNumTasks(), 0);
    EXPECT_TRUE (child.isVisible());

    // The fade-out's own task, as fadeOut builds it for a showing component.
    juce::Component::SafePointer<juce::Component> safe (&child);
    auto task = std::make_unique<KvVBlankComponentAnimator::InternalAnimationTask> (child, nullptr);
    task->onComplete = [safe] { if (safe != nullptr) safe->setVisible (false); };
    // 100 ms towards alpha 0; the 120 ms step below overshoots it, and the alpha must stop at 0.
    task->restart (100, 0.0f, 1.0, 1.0);

    EXPECT_FALSE (task->step (120.0));
    EXPECT_EQ (child.getAlpha(), 0.0f);
    EXPECT_TRUE (child.isVisible());    // still visible until retired
    task.reset();
    EXPECT_FALSE (child.isVisible());
}

TEST_F (Faded, FadeInDuringAFadeOutTurnsRoundFromTheCurrentAlpha)
{
    // Drive the fade-out's task directly: a component that is not on screen cannot start one.
    child.setVisible (true);
    child.setAlpha (1.0f);
    int hides = 0;

    auto owned = std::make_unique<KvVBlankComponentAnimator::InternalAnimationTask> (child, nullptr);
    auto* task = owned.get();
    task->onComplete = [&] { ++hides; };
    task->restart (100, 0.0f, 1.0, 1.0);
    EXPECT_TRUE (task->step (50.0));
    EXPECT_NEAR (child.getAlpha(), 0.5f, 0.01f);

    // Cleared before the restart, or destroying the task below would still run the fade-out's
    // completion and count a hide.
    task->onComplete = {};
    task->restart (100, 1.0f, 1.0, 1.0);   // what fadeIn does with an existing task
    // Half of the new 100 ms covers half the way from 0.5 to 1: 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_TRUE (task->step (50.0));
    EXPECT_NEAR (child.getAlpha(), 0.75f, 0.01f);
    EXPECT_FALSE (task->step (50.0));
    EXPECT_EQ (child.getAlpha(), 1.0f);

    owned.reset();
    EXPECT_EQ (hides, 0);
    EXPECT_TRUE (child.isVisible());
}

TEST_F (Faded, RestartOfAnExistingTaskKeepsItsStartAndReplacesItsCompletion)
{
    child.setAlpha (0.0f);
    animator.fadeIn (&child, 100);
    EXPECT_TRUE (frame (50.0));
    EXPECT_NEAR (child.getAlpha(), 0.5f, 0.01f);

    animator.fadeIn (&child, 100);   // again: the same task, from 0.5
    EXPECT_EQ (animator.getNumTasks(), 1);
    // The second call starts a fresh 100 ms; had the first fade run on, this frame would reach its
    // end and return false.
    EXPECT_TRUE (frame (50.0));
    EXPECT_NEAR (child.getAlpha(), 0.75f, 0.01f);
}

TEST_F (Faded, AComponentDestroyedDuringItsFadeEndsItsTaskWithoutBeingTouched)
{
    auto doomed = std::make_unique<juce::Component>();
    doomed->setAlpha (0.0f);
    parent.addChildComponent (*doomed);
    animator.fadeIn (doomed.get(), 300);
    auto* task = animator.findTask (doomed.get());
    ASSERT_NE (task, nullptr);
    EXPECT_TRUE (task->isRunning());

    doomed.reset();
    // No messages have been pumped since the fade began, so the animator still holds the task and
    // the raw pointer remains valid.
    EXPECT_FALSE (task->isRunning());
    EXPECT_FALSE (task->step (16.0));

    ASSERT_TRUE (pumpUntil ([&] { return animator.getNumTasks() == 0; }, 60000));   // the 100 ms timer retires it
}

TEST (Animator, DestroyingTheAnimatorCompletesItsTasks)
{
    juce::Component parent, child;
    parent.addChildComponent (child);
    child.setAlpha (0.3f);

    {
        KvVBlankComponentAnimator animator;
        animator.fadeIn (&child, 500);
        EXPECT_TRUE (child.isVisible());
    }

    EXPECT_TRUE (child.isVisible());
}

// On screen, the fades run on the display's own frames (CTest runs these under xvfb-run).
TEST (AnimationUnderDisplay, FadesRunOnTheDisplaysFramesAndAFadedOutComponentIsHiddenOnceRetired)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    juce::Component window, child;
    window.setBounds (0, 0, 200, 200);
    window.addAndMakeVisible (child);
    child.setBounds (20, 20, 50, 50);
    window.addToDesktop (0);
    window.setVisible (true);
    // fadeOut ignores a component that is not showing, so without this the task count below would
    // be 0.
    ASSERT_TRUE (child.isShowing());

    KvVBlankComponentAnimator animator;
    animator.fadeOut (&child, 150);
    ASSERT_EQ (animator.getNumTasks(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return ! child.isVisible() && animator.getNumTasks() == 0; }, 60000));
    EXPECT_EQ (child.getAlpha(), 0.0f);

    animator.fadeIn (&child, 150);
    EXPECT_TRUE (child.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return child.getAlpha() == 1.0f && animator.getNumTasks() == 0; }, 60000));

    // A component destroyed mid-fade leaves its task without touching it.
    auto doomed = std::make_unique<juce::Component>();
    window.addAndMakeVisible (*doomed);
    doomed->setBounds (100, 100, 40, 40);
    animator.fadeOut (doomed.get(), 1000);
    pumpMessages (60);
    doomed.reset();
    EXPECT_TRUE (pumpUntil ([&] { return animator.getNumTasks() == 0; }, 60000));

    window.removeFromDesktop();
}
