#pragma once

#include "hardware/platform/HidConnection.h"
#include "hardware/platform/HidOpenFailure.h"

#include <atomic>
#include <memory>

/**
    One present device of the watched kind: its path, the state that the device manager
    requests and the I/O thread serves, its listeners and, once learnt, its serial number.

    The record is shared: the device list, the I/O thread while it reads or writes, and the
    device manager's slots each hold it, so a device that disappears stays valid until the
    last of them lets go.

    Threads: state and serial number from any thread (atomics); listeners under
    HidManager::deviceLock; the connection and its buffers only on the HID I/O thread.
*/
class HidDevice
{
public:
    enum State
    {
        closed = 0,
        openRequested = 1,
        open = 2,
        closeRequested = 3
    };

    /** Receiver of one device's traffic. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** One complete input report, without its report-id byte (HID I/O thread, under the
            device lock). To answer, write at most the reply buffer's size in bytes at *reply and
            set *replySize to their number; it is -1 on entry. Later listeners see what earlier
            ones left, and at most one answer is written per report.
        */
        virtual void reportReceived (const juce::uint8* data, int size, juce::uint8** reply, int* replySize) = 0;

        /** True once the device is open (HID I/O thread); false when it is closed, when the I/O
            thread ends (HID I/O thread) or when it disappears (message thread). */
        virtual void connectionChanged (bool connected)    { juce::ignoreUnused (connected); }
    };

    explicit HidDevice (const juce::String& path);
    ~HidDevice();

    const juce::String& getPath() const noexcept            { return path; }

    State getState() const noexcept                         { return (State) state.load(); }

    /** Requests or records a state; returns the state it replaced. */
    State setState (State newState) noexcept                { return (State) state.exchange (newState); }

    /** Moves from expected to newState only when the state is still expected, so that a request
        made meanwhile from another thread is not lost. */
    bool changeState (State expected, State newState) noexcept;

    /** The unit's serial number, -1 while not known; the device manager sets it. */
    juce::int64 getSerialNumber() const noexcept            { return serialNumber.load(); }
    void setSerialNumber (juce::int64 newSerialNumber) noexcept { serialNumber.store (newSerialNumber); }

    /** Listener list; hold HidManager::deviceLock around every use. */
    void addListener (Listener* listener)                   { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener)                { listeners.removeAllInstancesOf (listener); }
    void removeAllListeners()                               { listeners.clear(); }
    const juce::Array<Listener*>& getListeners() const noexcept { return listeners; }

    /** Tells every listener that the device is now open or no longer connected; one that an
        earlier listener removed meanwhile is skipped. Hold HidManager::deviceLock. */
    void tellListenersConnectionChanged (bool connected);

    /** True once the device has left the device list (unplugged); it is never opened again. */
    bool isRemoved() const noexcept                         { return removed.load(); }

    //==============================================================================
    // HID I/O thread

    /** Tells the listeners the device is closed, closes the connection and sets closed. */
    void close();

    /** Takes the open connection and makes the buffers for its reports. */
    void attachConnection (std::unique_ptr<HidConnection> newConnection);

    /** Closes the connection without telling anyone; the state is left alone. */
    void dropConnection();

    bool hasConnection() const noexcept                     { return connection != nullptr; }
    HidConnection* getConnection() const noexcept           { return connection.get(); }
    int getInputReportLength() const noexcept               { return inputReportLength; }
    int getOutputReportLength() const noexcept              { return outputReportLength; }

    /** Room for one input report and one byte more, so that a report longer than declared
        shows up as too long instead of being cut to fit. */
    juce::uint8* getInputBuffer() noexcept                  { return inputBuffer.get(); }
    int getInputBufferSize() const noexcept                 { return inputReportLength + 1; }

    /** Set when reading failed: nothing more is read until the device is closed and opened
        again. */
    bool hasReadFailed() const noexcept                     { return readFailed.load(); }
    void setReadFailed() noexcept                           { readFailed.store (true); }

    /** Marks the record as gone from the device list (message thread, under the lock). */
    void markRemoved() noexcept                             { removed.store (true); }

    /** Why the last attempt to open it failed; empty once it opened. Hold HidManager::deviceLock. */
    const HidOpenFailure& getOpenFailure() const noexcept   { return openFailure; }
    void setOpenFailure (const HidOpenFailure& failure)     { openFailure = failure; }

private:
    const juce::String path;
    std::atomic<int> state { closed };
    std::atomic<juce::int64> serialNumber { -1 };
    std::atomic<bool> removed { false };
    std::atomic<bool> readFailed { false };
    juce::Array<Listener*> listeners;
    HidOpenFailure openFailure;

    std::unique_ptr<HidConnection> connection;
    juce::HeapBlock<juce::uint8> inputBuffer;
    int inputReportLength = 0;
    int outputReportLength = 0;

    JUCE_DECLARE_NON_COPYABLE (HidDevice)
};
