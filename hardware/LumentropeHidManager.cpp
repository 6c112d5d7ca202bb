#include "hardware/LumentropeHidManager.h"
#include "hardware/HidReport.h"
#include "hardware/HidReportLayout.h"

namespace
{
    struct SingletonHolder
    {
        juce::CriticalSection lock;
        std::atomic<LumentropeHidManager*> instance { nullptr };
        bool creating = false;
    };

    SingletonHolder& singletonHolder()
    {
        static SingletonHolder holder;
        return holder;
    }

    // How often a running probe is checked against its time limit.
    constexpr int probeCheckIntervalMs = 50;
}

//==============================================================================
LumentropeHidManager* LumentropeHidManager::getInstance()
{
    auto& holder = singletonHolder();

    if (auto* existing = holder.instance.load())
        return existing;

    const juce::ScopedLock sl (holder.lock);

    if (auto* existing = holder.instance.load())
        return existing;

    if (holder.creating)
        return nullptr;

    holder.creating = true;
    auto* created = new LumentropeHidManager();
    holder.instance.store (created);
    holder.creating = false;
    return created;
}

LumentropeHidManager* LumentropeHidManager::getExistingInstance() noexcept
{
    return singletonHolder().instance.load();
}

void LumentropeHidManager::retain()
{
    ++useCount;
}

void LumentropeHidManager::release()
{
    jassert (useCount > 0);

    if (useCount <= 0 || --useCount > 0)
        return;

    auto& holder = singletonHolder();
    const juce::ScopedLock sl (holder.lock);

    auto* self = this;
    holder.instance.compare_exchange_strong (self, nullptr);
    delete this;
}

LumentropeHidManager::LumentropeHidManager()
    : HidManager (ioThreadName)
{
    probeTimer.onTick = [this] { checkProbe(); };
    onDeviceListChanged = [this] { rebuildDeviceSlots(); };
    startWatching (defaultVendorId, defaultProductId, HidReport::size);
}

LumentropeHidManager::~LumentropeHidManager()
{
    // The thread's last pass tells every listener, this probe included, that its unit
    // closed; it must end before anything it may call goes away.
    stopIoThread();
    probeTimer.stopTimer();

    {
        auto& holder = singletonHolder();
        const juce::ScopedLock sl (holder.lock);
        auto* self = this;
        holder.instance.compare_exchange_strong (self, nullptr);
    }

    connectionListListeners.clear();

    {
        const juce::ScopedLock sl (deviceLock);
        slots.clear();
    }

    cancelPendingUpdate();
}

//==============================================================================
void LumentropeHidManager::rebuildDeviceSlots()
{
    const juce::ScopedLock sl (deviceLock);

    for (auto& slot : slots)
        slot->stale = true;

    auto added = false;

    for (const auto& device : getDevices())
    {
        auto found = false;

        for (auto& slot : slots)
        {
            if (slot->device == device)
            {
                slot->stale = false;
                found = true;
            }
        }

        if (! found)
        {
            auto slot = std::make_unique<DeviceSlot>();
            slot->device = device;
            slots.push_back (std::move (slot));
            triggerAsyncUpdate();
            added = true;
        }
    }

    for (auto i = (int) slots.size(); --i >= 0;)
    {
        if (slots[(size_t) i]->stale)
        {
            slots.erase (slots.begin() + i);
            triggerAsyncUpdate();
        }
    }

    if (added)
        probeNextDevice();

    if (needsProbing() && ! probeTimer.isTimerRunning())
        probeTimer.startTimer (probeCheckIntervalMs);
}

LumentropeHidManager::DeviceSlot* LumentropeHidManager::findProbedSlot()
{
    for (auto& slot : slots)
        if (slot->attached == this)
            return slot.get();

    return nullptr;
}

bool LumentropeHidManager::isProbing()
{
    const juce::ScopedLock sl (deviceLock);
    return findProbedSlot() != nullptr;
}

bool LumentropeHidManager::needsProbing()
{
    for (auto& slot : slots)
        if (slot->device->getSerialNumber() < 0 && ! slot->device->isRemoved())
            return true;

    return false;
}

void LumentropeHidManager::probeNextDevice()
{
    const juce::ScopedLock sl (deviceLock);

    // No new probe once the I/O thread is on its way out: nobody would serve it.
    if (threadShouldExit() || findProbedSlot() != nullptr)
        return;

    // Units whose probes failed least often go first, in slot order, so a unit that
    // never answers is retried only after the others had their turn.
    DeviceSlot* next = nullptr;

    for (auto& slot : slots)
    {
        if (isFree (*slot) && slot->device->getSerialNumber() < 0
            && (next == nullptr || slot->failedProbes < next->failedProbes))
            next = slot.get();
    }

    if (next == nullptr)
        return;

    lend (*next, this);
    probeStartMs = juce::Time::getMillisecondCounter();
}

bool LumentropeHidManager::isFree (const DeviceSlot& slot) noexcept
{
    return slot.attached == nullptr && ! slot.device->isRemoved() && slot.device->getState() == HidDevice::closed;
}

bool LumentropeHidManager::isRefused (const DeviceSlot& slot)
{
    // Never opened, so its serial number is unknown, and the last attempt failed. A unit once
    // opened stays a candidate after a failure, so that the next attempt can take it.
    return slot.device->getSerialNumber() < 0 && slot.device->getOpenFailure().isFailure();
}

void LumentropeHidManager::lend (DeviceSlot& slot, HidDevice::Listener* listener)
{
    slot.device->setState (HidDevice::openRequested);
    slot.device->addListener (listener);
    slot.attached = listener;
}

void LumentropeHidManager::takeBackProbe (DeviceSlot& slot)
{
    slot.device->removeListener (this);
    slot.device->setState (HidDevice::closeRequested);
    slot.attached = nullptr;
}

void LumentropeHidManager::checkProbe()
{
    const juce::ScopedLock sl (deviceLock);

    if (auto* probed = findProbedSlot())
    {
        if (juce::Time::getMillisecondCounter() - probeStartMs >= (juce::uint32) probeTimeLimitMs.load())
        {
            ++probed->failedProbes;
            takeBackProbe (*probed);
        }
    }

    // A unit given up on becomes closed a pass later, and is tried again from here.
    probeNextDevice();

    if (! needsProbing())
        probeTimer.stopTimer();
}

void LumentropeHidManager::reportReceived (const juce::uint8* data, int size, juce::uint8**, int*)
{
    // The serial number sits in bytes 1 and 2; anything shorter tells nothing.
    if (data == nullptr || size < HidReportLayout::serialNumberByte + 2
        || HidReport::kindOf (data) != (int) HidReportKind::status)
        return;

    const juce::ScopedLock sl (deviceLock);

    auto* probed = findProbedSlot();
    if (probed == nullptr)
        return;

    probed->device->setSerialNumber (HidReportLayout::readSerialNumber (data));
    probed->failedProbes = 0;
    takeBackProbe (*probed);

    probeNextDevice();
    triggerAsyncUpdate();
}

void LumentropeHidManager::connectionChanged (bool isOpen)
{
    if (isOpen)
        return;

    const juce::ScopedLock sl (deviceLock);

    if (auto* probed = findProbedSlot())
    {
        takeBackProbe (*probed);
        probeNextDevice();
    }
}

//==============================================================================
bool LumentropeHidManager::attachToDevice (juce::int64 serialNumber, HidDevice::Listener* listener)
{
    // -1 is "not yet read", never a unit's serial number.
    if (serialNumber < 0 || listener == nullptr || listener == this)
        return false;

    const juce::ScopedLock sl (deviceLock);

    for (auto& slot : slots)
        if (slot->attached == listener)
            return false;

    for (auto& slot : slots)
    {
        if (isFree (*slot) && slot->device->getSerialNumber() == serialNumber)
        {
            lend (*slot, listener);
            triggerAsyncUpdate();
            return true;
        }
    }

    return false;
}

bool LumentropeHidManager::attachToOnlyFreeDevice (HidDevice::Listener* listener, juce::int64& serialNumber)
{
    if (listener == nullptr || listener == this)
        return false;

    const juce::ScopedLock sl (deviceLock);

    // A unit under probe is nobody's either: it may turn out to be a second free unit. A unit
    // the system has refused from the start (no access to its node) can never be chosen, so it
    // does not stand in the way of the one unit that can.
    DeviceSlot* onlyFree = nullptr;
    auto numFree = 0;

    for (auto& slot : slots)
    {
        if (slot->attached == listener)
            return false;

        if (! slot->device->isRemoved() && (slot->attached == nullptr || slot->attached == this)
            && ! isRefused (*slot))
        {
            onlyFree = slot.get();
            ++numFree;
        }
    }

    if (numFree != 1 || onlyFree->attached != nullptr)
        return false;

    auto& device = *onlyFree->device;
    if (device.getSerialNumber() < 0 || device.getState() != HidDevice::closed)
        return false;

    lend (*onlyFree, listener);
    serialNumber = device.getSerialNumber();
    triggerAsyncUpdate();
    return true;
}

void LumentropeHidManager::detachListener (HidDevice::Listener* listener)
{
    if (listener == nullptr || listener == this)
        return;

    const juce::ScopedLock sl (deviceLock);

    for (auto& slot : slots)
    {
        if (slot->attached != listener)
            continue;

        auto& device = *slot->device;
        const auto state = device.getState();

        if (state == HidDevice::open || state == HidDevice::openRequested)
            device.setState (HidDevice::closeRequested);

        // A unit that is gone told its listeners so when it went.
        if (! device.isRemoved())
            listener->connectionChanged (false);

        device.removeListener (listener);
        slot->attached = nullptr;
        triggerAsyncUpdate();
        return;
    }
}

int LumentropeHidManager::countFreeDevices()
{
    const juce::ScopedLock sl (deviceLock);

    // Only units the user could choose: one that cannot be opened is shown in the selector with
    // its reason, but does not ask for the selector once a second.
    auto count = 0;
    for (auto& slot : slots)
        if (isFree (*slot) && ! isRefused (*slot))
            ++count;

    return count;
}

LumentropeHidManager::ConnectionList LumentropeHidManager::getConnectionList()
{
    const juce::ScopedLock sl (deviceLock);

    ConnectionList list;
    for (auto& slot : slots)
    {
        const auto& device = *slot->device;
        if (device.isRemoved())
            continue;

        ConnectionInfo info;
        info.serialNumber = device.getSerialNumber();
        info.listener = slot->attached;
        info.openFailure = device.getOpenFailure();

        switch (device.getState())
        {
            case HidDevice::closed: info.status = available; break;
            case HidDevice::open:   info.status = connected; break;
            case HidDevice::openRequested:
            case HidDevice::closeRequested:
            default:                info.status = busy; break;
        }

        list.push_back (info);
    }

    return list;
}

// Plug-in instances come and go on whatever thread the host uses: the list and the calls meet
// under the device lock, so that a listener removed is never called, nor being called, after.
void LumentropeHidManager::addConnectionListListener (ConnectionListListener* listener)
{
    const juce::ScopedLock sl (deviceLock);

    if (listener != nullptr)
        connectionListListeners.addIfNotAlreadyThere (listener);
}

void LumentropeHidManager::removeConnectionListListener (ConnectionListListener* listener)
{
    const juce::ScopedLock sl (deviceLock);
    connectionListListeners.removeAllInstancesOf (listener);
}

void LumentropeHidManager::handleAsyncUpdate()
{
    const juce::ScopedLock sl (deviceLock);

    for (auto* listener : juce::Array<ConnectionListListener*> (connectionListListeners))
        if (connectionListListeners.contains (listener))
            listener->connectionListChanged();
}

void LumentropeHidManager::devicesClosed()
{
    // A probed or taken-back unit is free to be lent from now on.
    triggerAsyncUpdate();
}
