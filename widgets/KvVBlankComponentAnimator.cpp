/*
 * Runs alpha fades as owned tasks: startFade creates or restarts a task, its frame callback moves
 * the alpha, and a timer deletes it once it has finished. Deleting the task is what runs
 * onComplete, so fadeOut hides its component at retirement, not on the frame that reaches alpha 0.
 * Until then the task can be restarted; the running flag, written by the frames and by restart,
 * tells the timer which tasks to leave.
 */
#include "widgets/KvVBlankComponentAnimator.h"

using Task = KvVBlankComponentAnimator::InternalAnimationTask;

Task::InternalAnimationTask (juce::Component& c, std::function<void()> onStart)
    : component (&c),
      lastFrameTime (juce::Time::getMillisecondCounter())
{
    if (onStart)
        onStart();

    // The framework's attachment must not outlive its component: it is dropped as soon
    // as the component starts to go (componentBeingDeleted), never after.
    if (component != nullptr)
    {
        component->addComponentListener (this);
        vblank = std::make_unique<juce::VBlankAttachment> (component.getComponent(), [this] { frame(); });
    }
}

Task::~InternalAnimationTask()
{
    // The frame callback goes first, so no frame can reach a task that is half gone. onComplete
    // also runs for unfinished fades when the animator is destroyed.
    vblank.reset();

    if (component != nullptr)
        component->removeComponentListener (this);

    if (onComplete)
        onComplete();
}

void Task::componentBeingDeleted (juce::Component& c)
{
    // Ends the fade without touching the component; the timer retires the task.
    vblank.reset();
    // By the time the destructor runs, the SafePointer is null and can no longer be used to
    // unregister.
    c.removeComponentListener (this);
    running.exchange (false);
}

void Task::restart (int ms, float target, double s, double e)
{
    msElapsed = 0;
    msTotal = juce::jmax (1, ms);
    lastProgress = 0.0;

    const float current = component != nullptr ? component->getAlpha() : target;
    alpha = current;
    destAlpha = target;
    isChangingAlpha = target != current;

    // Scales the speeds so that the two ramps, start to mid and mid to end, cover exactly 1: s =
    // 2, e = 0 gives k = 1 and progress 0.75 at half time; s = e = 1 gives a straight line.
    const double k = 4.0 / (s + e + 2.0);
    startSpeed = juce::jmax (0.0, s * k);
    midSpeed = k;
    endSpeed = juce::jmax (0.0, e * k);

    // A finished task not yet retired runs again; the timer must not retire it meanwhile.
    running.exchange (component != nullptr);
}

bool Task::step (double elapsedMs)
{
    if (component == nullptr)
        return false;

    if (msTotal > 1)
    {
        // Fractions are carried over: 16.7 ms counts 16 and leaves 0.7, so the next 16.7 ms counts
        // 17.
        pendingMs += elapsedMs;
        const auto whole = (int) pendingMs;
        pendingMs -= whole;
        msElapsed += whole;

        const double t = (double) msElapsed / (double) msTotal;

        if (t >= 0.0 && t < 1.0)
        {
            const double p = t < 0.5 ? t * (startSpeed + t * (midSpeed - startSpeed))
                                     : 0.5 * (startSpeed + 0.5 * (midSpeed - startSpeed))
                                         + (t - 0.5) * (midSpeed + (t - 0.5) * (endSpeed - midSpeed));
            // A share of the remaining gap, not of the whole: from alpha 0 to 1, progress 0.25
            // then 0.5 gives deltas 1/4 and 1/3, hence alpha 0.25 and 0.5.
            const double delta = (p - lastProgress) / (1.0 - lastProgress);
            lastProgress = p;

            // With no alpha to change, as when a hidden component at alpha 1 is faded in, the
            // first frame finishes the fade.
            if (delta < 1.0 && isChangingAlpha)
            {
                alpha += (destAlpha - alpha) * delta;
                component->setAlpha ((float) alpha);
                return true;
            }
        }
    }

    finish();
    return false;
}

void Task::finish()
{
    if (component != nullptr)
        component->setAlpha (destAlpha);
}

void Task::frame()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned, so the difference stays right when the counter wraps.
    const auto elapsed = now - lastFrameTime;
    lastFrameTime = now;

    advanceFrame ((double) elapsed);
}

bool Task::advanceFrame (double elapsedMs)
{
    const bool stillRunning = step (elapsedMs);
    running.exchange (stillRunning);

    if (component != nullptr)
        component->repaint();

    return stillRunning;
}

//==============================================================================
KvVBlankComponentAnimator::~KvVBlankComponentAnimator()
{
    stopTimer();
    tasks.clear();
}

void KvVBlankComponentAnimator::fadeIn (juce::Component* c, int ms)
{
    if (c == nullptr || (c->isVisible() && c->getAlpha() == 1.0f))
        return;

    juce::Component::SafePointer<juce::Component> safe (c);
    startFade (*c, ms, 1.0f, [safe] { if (safe != nullptr) safe->setVisible (true); }, {});
}

void KvVBlankComponentAnimator::fadeOut (juce::Component* c, int ms)
{
    if (c == nullptr || ! c->isShowing())
        return;

    juce::Component::SafePointer<juce::Component> safe (c);
    startFade (*c, ms, 0.0f, {}, [safe] { if (safe != nullptr) safe->setVisible (false); });
}

void KvVBlankComponentAnimator::startFade (juce::Component& c, int ms, float destAlpha,
                                           std::function<void()> onStart, std::function<void()> onComplete)
{
    auto* task = findTask (&c);

    if (task == nullptr)
    {
        task = tasks.add (new InternalAnimationTask (c, std::move (onStart)));
        sendActionMessage ("AnimStart: " + c.getComponentID());
    }

    // Replacing onComplete drops the pending hide when a fade in turns a fade out.
    task->onComplete = std::move (onComplete);
    task->restart (ms, destAlpha, 1.0, 1.0);

    if (! isTimerRunning())
        startTimer (100);
}

Task* KvVBlankComponentAnimator::findTask (const juce::Component* c) const noexcept
{
    // A task whose component is gone also returns null, so a null c must match nothing.
    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->getComponent() == c && c != nullptr)
            return tasks.getUnchecked (i);

    return nullptr;
}

void KvVBlankComponentAnimator::retireFinishedTasks()
{
    // onComplete may start or retire other fades while this loop runs, so it walks a copy and
    // skips tasks already deleted.
    const auto snapshot = juce::Array<InternalAnimationTask*> (tasks.begin(), tasks.size());

    for (auto* task : snapshot)
    {
        if (! tasks.contains (task) || task->isRunning())
            continue;

        const auto* c = task->getComponent();
        const auto message = "AnimEnd: " + (c != nullptr ? c->getComponentID() : juce::String());

        tasks.removeObject (task);   // its onComplete runs here
        sendActionMessage (message);
    }

    if (tasks.isEmpty())
        stopTimer();
}

void KvVBlankComponentAnimator::timerCallback()
{
    retireFinishedTasks();
}
