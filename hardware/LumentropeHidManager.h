#pragma once

#include "hardware/HidManager.h"

#include <vector>

/**
    The one process-wide owner of the product's units. It keeps one slot per present unit,
    learns each unit's serial number by opening it once and reading its first status report
    (the probe, one unit at a time), and lends a unit to one listener at a time: the bridge of
    one plug-in instance. Every instance holds a use count on it; the last release deletes it,
    which ends the HID thread and closes every unit.

    A probe that gets no status report within the probe time limit (a unit that stays silent,
    or whose opening keeps failing) is given up and tried again later, so that it never holds
    up the units behind it. A unit is lent only once its serial number is known.

    Its connection-list listeners hear, on the message thread, whenever the list of units, a
    serial number or a unit's lending changes, and when a unit it asked to close (a probed unit,
    one taken back) is closed and so free to be lent.

    Threads: getInstance, retain, release, attaching, detaching, the lists and the listeners'
    calls on the message thread; adding and removing a listener on any; the probe's report and
    connection calls on the HID I/O thread. The slots and the listener list are guarded by
    HidManager::deviceLock.
*/
class LumentropeHidManager final : public HidManager,
                                   public HidDevice::Listener,
                                   private juce::AsyncUpdater
{
public:
    static constexpr const char* ioThreadName = "QuellpressHidThread";

    /** How long a probe may wait for its unit's first status report. */
    static constexpr int defaultProbeTimeLimitMs = 2000;

    enum ConnectionStatus
    {
        busy = 0,       // opening or closing requested
        connected = 1,  // open
        available = 2   // closed
    };

    struct ConnectionInfo
    {
        juce::int64 serialNumber = -1;
        int status = available;
        HidDevice::Listener* listener = nullptr;
        HidOpenFailure openFailure;     // why the unit could not be opened the last time it was tried
    };

    /** One entry per unit, in slot order; the caller owns it. */
    using ConnectionList = std::vector<ConnectionInfo>;

    class ConnectionListListener
    {
    public:
        virtual ~ConnectionListListener() = default;

        /** The list of units, a serial number or a unit's lending changed (message thread). */
        virtual void connectionListChanged() = 0;
    };

    struct DeviceSlot
    {
        std::shared_ptr<HidDevice> device;
        HidDevice::Listener* attached = nullptr;
        bool stale = false;
        int failedProbes = 0;
    };

    //==============================================================================
    /** The manager, created (with its first scan and its I/O thread) when none exists. Null
        only when called from inside its own construction. */
    static LumentropeHidManager* getInstance();

    /** The manager if one exists; never creates one. */
    static LumentropeHidManager* getExistingInstance() noexcept;

    void retain();

    /** The release that brings the use count to 0 deletes the manager. */
    void release();

    int getUseCount() const noexcept        { return useCount; }

    //==============================================================================
    /** Lends the free, closed unit with that serial number to listener and asks for it to be
        opened; false when there is none. */
    bool attachToDevice (juce::int64 serialNumber, HidDevice::Listener* listener);

    /** Lends the one unit nobody holds, when there is exactly one and its serial number is
        known, and gives that serial number back; false otherwise. */
    bool attachToOnlyFreeDevice (HidDevice::Listener* listener, juce::int64& serialNumber);

    /** Takes back the unit lent to listener (which hears connectionChanged false); nothing when
        it holds none. */
    void detachListener (HidDevice::Listener* listener);

    /** Units that are closed and lent to nobody, less those the system refused from the start (no
        access to the node): the ones a user could choose. */
    int countFreeDevices();

    ConnectionList getConnectionList();

    void addConnectionListListener (ConnectionListListener* listener);
    void removeConnectionListListener (ConnectionListListener* listener);

    /** Brings the slots in line with the device list; runs once the list has settled. */
    void rebuildDeviceSlots();

    /** Starts probing the next unit whose serial number is unknown, unless a probe runs. */
    void probeNextDevice();

    /** Tests shorten the wait for a silent unit. */
    void setProbeTimeLimitMs (int milliseconds) noexcept    { probeTimeLimitMs = juce::jmax (1, milliseconds); }

    /** True while a unit is being probed. */
    bool isProbing();

    //==============================================================================
    // The probe, as the unit's listener (HID I/O thread)
    void reportReceived (const juce::uint8* data, int size, juce::uint8** reply, int* replySize) override;
    void connectionChanged (bool isOpen) override;

    void handleAsyncUpdate() override;

private:
    void devicesClosed() override;

    class ProbeTimer final : public juce::Timer
    {
    public:
        std::function<void()> onTick;
        void timerCallback() override       { if (onTick != nullptr) onTick(); }
    };

    LumentropeHidManager();
    ~LumentropeHidManager() override;

    DeviceSlot* findProbedSlot();
    /** Closed, present and lent to nobody (the probe included). */
    static bool isFree (const DeviceSlot& slot) noexcept;
    static bool isRefused (const DeviceSlot& slot);

    /** Asks for the slot's unit to be opened for listener; under deviceLock. */
    void lend (DeviceSlot& slot, HidDevice::Listener* listener);
    void takeBackProbe (DeviceSlot& slot);
    void checkProbe();
    bool needsProbing();

    std::vector<std::unique_ptr<DeviceSlot>> slots;
    juce::Array<ConnectionListListener*> connectionListListeners;
    int useCount = 0;

    ProbeTimer probeTimer;
    juce::uint32 probeStartMs = 0;
    std::atomic<int> probeTimeLimitMs { defaultProbeTimeLimitMs };

    JUCE_DECLARE_NON_COPYABLE (LumentropeHidManager)
};
