#include "hardware/HidManager.h"
#include "hardware/HidDeviceScanner.h"

namespace
{
    // Reports taken from one device in a row before the others get their turn.
    constexpr int maxReportsPerTurn = 16;
}

HidManager::HidManager (const juce::String& nameOfThread, std::shared_ptr<HidPlatform> platformToUse)
    : juce::Thread (nameOfThread),
      platform (platformToUse != nullptr ? std::move (platformToUse) : HidPlatform::getDefault())
{
    devicesToRead.reserve (8);
    listenersToCall.ensureStorageAllocated (8);
}

HidManager::~HidManager()
{
    stopIoThread();
    stopTimer();

    {
        const juce::ScopedLock sl (deviceLock);
        devices.clear();
        retiredDevices.clear();
    }

    filter.reset();
    onDeviceListChanged = nullptr;
}

bool HidManager::startWatching (juce::uint16 vendorId, juce::uint16 productId, int reportPayloadSize)
{
    if (filter != nullptr)
        return false;

    filter.reset (new HidDeviceFilter { *this, vendorId, productId, juce::jmax (0, reportPayloadSize), {} });
    filter->scanner = std::make_unique<HidDeviceScanner> (*filter, platform);

    startThread (juce::Thread::Priority::normal);
    return true;
}

void HidManager::stopIoThread()
{
    // Never ended by force: it may hold the device lock or be inside a listener. Each of its
    // waits is at most one service interval, so it notices the request quickly.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void HidManager::rescanDevices()
{
    if (filter != nullptr && filter->scanner != nullptr)
        filter->scanner->scan (false);
}

void HidManager::timerCallback()
{
    stopTimer();

    if (onDeviceListChanged != nullptr)
        onDeviceListChanged();
}

//==============================================================================
void HidManager::deviceAdded (const juce::String& path)
{
    const juce::ScopedLock sl (deviceLock);

    for (const auto& device : devices)
        if (device->getPath() == path)
            return;

    devices.push_back (std::make_shared<HidDevice> (path));
    startTimer (deviceListSettleTimeMs);
}

void HidManager::deviceRemoved (const juce::String& path)
{
    const juce::ScopedLock sl (deviceLock);

    for (auto i = (int) devices.size(); --i >= 0;)
    {
        auto device = devices[(size_t) i];
        if (device->getPath() != path)
            continue;

        device->markRemoved();
        device->tellListenersConnectionChanged (false);

        // Nobody hears from it again; the I/O thread closes it at its next pass.
        device->removeAllListeners();

        devices.erase (devices.begin() + i);
        retiredDevices.push_back (std::move (device));
        startTimer (deviceListSettleTimeMs);
    }
}

juce::StringArray HidManager::getPathsOfLostDevices() const
{
    const juce::ScopedLock sl (deviceLock);

    juce::StringArray paths;
    for (const auto& device : devices)
        if (device->hasReadFailed())
            paths.add (device->getPath());

    return paths;
}

//==============================================================================
void HidManager::run()
{
    if (filter == nullptr)
        return;

    auto lastPass = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        if (juce::Time::getMillisecondCounter() - lastPass > (juce::uint32) servicePassIntervalMs)
        {
            servicePass();
            lastPass = juce::Time::getMillisecondCounter();
        }

        readReports (servicePassIntervalMs);
    }

    endOfThreadPass();
}

void HidManager::servicePass()
{
    const juce::ScopedLock sl (deviceLock);

    // Closes first, so that a unit handed on in one pass (the probe moving to the next unit)
    // is never open at the same time as the one it replaces.
    auto closed = false;

    for (auto i = (int) devices.size(); --i >= 0;)
    {
        if (devices[(size_t) i]->getState() == HidDevice::closeRequested)
        {
            devices[(size_t) i]->close();
            closed = true;
        }
    }

    if (closed)
        devicesClosed();

    for (auto i = (int) devices.size(); --i >= 0;)
        if (devices[(size_t) i]->getState() == HidDevice::openRequested)
            filter->scanner->open (*devices[(size_t) i]);

    closeRetiredDevices();
}

void HidManager::readReports (int timeoutMs)
{
    {
        const juce::ScopedLock sl (deviceLock);

        for (const auto& device : devices)
            if (device->getState() == HidDevice::open && device->hasConnection() && ! device->hasReadFailed())
                devicesToRead.push_back (device);
    }

    if (devicesToRead.empty())
    {
        wait (timeoutMs);
        return;
    }

    // Only this thread opens, closes and reads a device, so its connection stays put while
    // it is read here without the lock; the shared record outlives a removal meanwhile.
    const auto slice = juce::jmax (1, timeoutMs / (int) devicesToRead.size());

    for (const auto& device : devicesToRead)
    {
        for (int turn = 0; turn < maxReportsPerTurn && ! threadShouldExit(); ++turn)
        {
            const auto numBytes = device->getConnection()->read (device->getInputBuffer(),
                                                                 device->getInputBufferSize(),
                                                                 turn == 0 ? slice : 0);
            if (numBytes == 0)
                break;

            if (numBytes < 0)
            {
                // The device is gone or broken: stop reading it and have the next scan
                // drop it (and find it again if it is still there).
                device->setReadFailed();
                filter->scanner->deviceChanged();
                break;
            }

            handleReport (*device, numBytes);
        }
    }

    devicesToRead.clear();
}

void HidManager::handleReport (HidDevice& device, int numBytes)
{
    // Short, long and truncated transfers reach no listener.
    if (numBytes != device.getInputReportLength())
        return;

    const auto payloadSize = numBytes - 1;
    if (filter->reportPayloadSize > 0 && payloadSize != filter->reportPayloadSize)
        return;

    const auto maxReplySize = device.getOutputReportLength() - 1;

    // Room for the longest answer a listener may leave and the report id in front of it,
    // whatever the device declares for its output reports.
    const auto replyCapacity = juce::jmax (maxReplySize, payloadSize, filter->reportPayloadSize) + 1;
    auto& buffer = filter->scanner->getWriteBufferPool().borrow (replyCapacity);
    auto* reply = buffer.data.get();
    auto replySize = -1;

    {
        const juce::ScopedLock sl (deviceLock);

        listenersToCall.clearQuick();
        listenersToCall.addArray (device.getListeners());

        for (auto* listener : listenersToCall)
            if (device.getListeners().contains (listener))
                listener->reportReceived (device.getInputBuffer() + 1, payloadSize, &reply, &replySize);
    }

    if (reply == buffer.data.get() && replySize >= 1 && replySize <= maxReplySize)
    {
        std::memmove (buffer.data.get() + 1, buffer.data.get(), (size_t) replySize);
        buffer.data[0] = 0;
        device.getConnection()->write (buffer.data.get(), replySize + 1);
    }

    HidWriteBufferPool::giveBack (buffer);
}

void HidManager::endOfThreadPass()
{
    const juce::ScopedLock sl (deviceLock);

    for (auto i = (int) devices.size(); --i >= 0;)
        devices[(size_t) i]->close();

    closeRetiredDevices();
}

void HidManager::closeRetiredDevices()
{
    // Their listeners heard of the removal already.
    for (auto& device : retiredDevices)
    {
        device->dropConnection();
        device->setState (HidDevice::closed);
    }

    retiredDevices.clear();
}
