#pragma once

#include "core/HwParameter.h"
#include "core/KvParamsManager.h"
#include "hardware/HidMirrorState.h"

#include <atomic>
#include <functional>

/**
    Keeps one automatable parameter and its field in the unit's reports in step.

    A change in the store (from any other source) is converted to its raw step and waits for
    the bridge's next answer; once written, the mirror waits for the unit's echo and writes
    the value again every second until the unit holds it. A new value from the unit is applied
    to the store on the message thread inside one host gesture, which ends once the unit's
    changes stop: the gaps between them are taken from when they were read from the unit, and
    the gesture ends only once the unit's reports read since show no further change. A value
    from the host that has not gone out yet gives way to a change from the unit in the memory
    it waits for.

    Threads: hardwareValueReceived, writeIfPending and write on the HID thread; the store's
    listener calls, the async update and both timers on the message thread.
*/
class HidAutomatableParameter  : public HwParameter,
                                 public KvParamsManager::AutomatableParamListener,
                                 private juce::AsyncUpdater,
                                 private juce::MultiTimer
{
public:
    using FromHardware = std::function<float (int)>;
    using ToHardware = std::function<int (float)>;
    using Writer = std::function<void (juce::uint8*, int)>;

    static constexpr int gestureEndTimerId = 0;
    static constexpr int confirmationTimerId = 1;
    static constexpr int confirmationIntervalMs = 1000;

    /** Does not register itself: the owner adds it as listener of its index without the
        initial call, and removes it before deleting it. */
    HidAutomatableParameter (KvParamsManager& manager, int index,
                             FromHardware fromHardware, ToHardware toHardware, Writer writer);
    ~HidAutomatableParameter() override;

    /** A raw value from a report of that memory (0 A, 1 B); anyMemory for a field that is
        the same in both. */
    virtual void hardwareValueReceived (int raw, int memory = HidMirrorState::anyMemory);

    /** Writes the value pending for that memory into an answer to its report. */
    virtual bool writeIfPending (juce::uint8* report, int memory = HidMirrorState::anyMemory);
    virtual void write (juce::uint8* report);
    virtual void setValue (float value);
    virtual float getValue() const                  { return lastValue; }

    void automatableParamChanged (int index, float value) override;
    void automatableParamChangedBy (void* source, int index, float value) override;

    /** Ties each value the store gives the mirror to the unit's memory that is active then
        (0 A, 1 B), as the function tells it from any thread. Set before the mirror joins its
        index's listeners; without it, values are for any memory. */
    void followMemory (std::function<int()> activeMemory);

    /** Tells the mirror when the bridge last read a report of the active memory (its
        clock's milliseconds, from any thread): a host gesture then ends only once a report
        read after its due time has shown no further change, so a report read late (a busy
        HID thread) still counts as part of the turn it belongs to. Without it the gesture
        ends by the clock alone. */
    void hearReportsFrom (std::function<juce::int64()> lastReportReadMs);

    /** Milliseconds of the clock the gesture timing reads, from any thread; the wall clock
        unless replaced (before the mirror is used). */
    void useClock (std::function<juce::int64()> clockMs);

    /** The whole state is pushed into that memory: the store shows it from now on, and a
        value set for no memory in particular is for it. */
    void enterMemory (int memory, int unitRaw = -1) noexcept    { raw.enterMemory (memory, unitRaw); }

    int getIndex() const noexcept                   { return index; }
    const HidMirrorState& getRawState() const noexcept { return raw; }

    /** Holds a write for that memory that a mirror of an earlier attachment held. */
    void holdFor (int memory, HidMirrorState::HeldWrite write) noexcept    { raw.holdFor (memory, write); }

    /** The store's value this mirror was made with is that memory's own setting. */
    void firstValueIsOf (int memory) noexcept       { raw.firstValueIsOf (memory); }
    bool isGestureActive() const noexcept           { return gestureActive; }

    /** How long a gesture may stay open past its due time while no report of the unit has
        been read since: a link that has stalled for good ends it then. */
    static constexpr int longestWaitForReportMs = 1000;

    /** Nothing waits to be written and no write awaits its echo, for either memory. */
    bool isSettled() const noexcept                 { return ! raw.hasWriteUnderWay(); }

    /** Nothing waits to be written into that memory and no write awaits its echo from it. */
    bool isSettledIn (int memory) const noexcept    { return ! raw.hasWriteUnderWayFor (memory); }

    /** How long after a change from the unit its host gesture ends: 300 ms after the first,
        three times the gap since the one before after a later one, within 100 to 1000 ms. */
    static int gestureEndDelayMs (bool gestureOpen, juce::int64 nowMs, juce::int64 lastChangeMs) noexcept;

    /** Ends the host gesture 5 ms after the last change instead. */
    bool fastGestureEnd = false;

private:
    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;
    void endGesture();
    juce::int64 nowMs() const       { return clock != nullptr ? clock() : juce::Time::currentTimeMillis(); }

    /** Whether the gesture may end now: its time has passed, no change read from the unit
        waits to be applied, and the unit's reports have been read up to that time. Otherwise
        the timer is started again for the next look. */
    bool gestureMayEnd();

    /** Writes a value taken from the mirror state and waits for its echo; false for none. */
    bool writeTaken (juce::uint8* report, int rawValue);
    void* asSource() noexcept       { return static_cast<KvParamsManager::AutomatableParamListener*> (this); }
    void* hostSource() const;

    /** The host has written a value the store does not show yet: its write is on its way to
        the store (message thread). */
    bool isHostWriteOnItsWay() const;
    int memoryNow() const           { return activeMemory != nullptr ? activeMemory() : HidMirrorState::anyMemory; }

    KvParamsManager* manager;
    const int index;
    HidMirrorState raw;
    float lastValue = -1.0f;
    bool gestureActive = false;

    // When the unit's last applied change was read from it (not when the message thread got
    // to it): the gaps between changes are the unit's, however late the loop applies them.
    juce::int64 lastChangeTimeMs = 0;
    std::atomic<juce::int64> changeReadMs { 0 };

    // When the gesture is due to end: a framework timer may fire early when the message loop
    // was not dispatching for a while (its countdowns then also count time from before they
    // started), so the end is checked against the clock.
    juce::int64 gestureEndDueMs = 0;

    // A memory's value shown again waits one turn of the loop for a host write on its way.
    bool waitedForHostWrite = false;
    FromHardware fromHardware;
    ToHardware toHardware;
    Writer writer;
    std::function<int()> activeMemory;
    std::function<juce::int64()> lastReportRead;
    std::function<juce::int64()> clock;

    JUCE_DECLARE_NON_COPYABLE (HidAutomatableParameter)
};
