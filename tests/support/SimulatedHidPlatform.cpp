/*
 * Keeps a table of simulated units, lists and opens the plugged ones by path, and calls the
 * registered callbacks when a unit is plugged or pulled. An opened connection is a thin wrapper:
 * it passes reads and writes to its unit together with the generation it got on opening, so it
 * stops working once the unit moves on to a newer one. unitLock guards the table and the
 * enumeration count, newsLock the registrations. Callbacks run with newsLock held but unitLock
 * free, which lets them list and open devices.
 */
#include "support/SimulatedHidPlatform.h"

#include <algorithm>

namespace lmt::test
{
    namespace
    {
        class SimulatedConnection final : public HidConnection
        {
        public:
            SimulatedConnection (std::shared_ptr<SimulatedUnit> unitToUse, int connectionGeneration,
                                 std::atomic<int>& openCount, std::atomic<int>& mostOpen)
                : unit (std::move (unitToUse)), generation (connectionGeneration), openNow (openCount)
            {
                // The lengths are read once here, so a later change of the declared lengths shows
                // only in connections opened after it.
                unit->getDeclaredReportLengths (inputLength, outputLength);

                const auto nowOpen = ++openNow;
                // Raises the maximum without a lock. A failed exchange reloads most, so the loop
                // ends once this count is stored or another thread has stored one at least as
                // high.
                for (auto most = mostOpen.load(); nowOpen > most && ! mostOpen.compare_exchange_weak (most, nowOpen);)
                {
                }
            }

            ~SimulatedConnection() override
            {
                --openNow;
                unit->close (generation);
            }

            int getInputReportLength() const override     { return inputLength; }
            int getOutputReportLength() const override    { return outputLength; }

            int read (juce::uint8* buffer, int capacity, int timeoutMs) override
            {
                return unit->read (generation, buffer, capacity, timeoutMs);
            }

            int write (const juce::uint8* data, int numBytes) override
            {
                return unit->write (generation, data, numBytes);
            }

        private:
            std::shared_ptr<SimulatedUnit> unit;
            const int generation;
            // Refers to the platform's own counter, so a connection must not outlive the platform.
            std::atomic<int>& openNow;
            int inputLength = 0, outputLength = 0;
        };
    }

    struct SimulatedHidPlatform::Registration final : public HidDeviceChangeNotifier
    {
        Registration (SimulatedHidPlatform& p, std::function<void()> callback)
            : platform (p), onDeviceChange (std::move (callback))
        {
        }

        // Unregistering takes newsLock, so it waits for news being sent, and the callback is not
        // called once this returns. For the same reason a callback must not destroy or create a
        // notifier: the lock is already held and is not recursive.
        ~Registration() override    { platform.unregister (this); }

        SimulatedHidPlatform& platform;
        std::function<void()> onDeviceChange;
    };

    SimulatedHidPlatform::~SimulatedHidPlatform()
    {
        // Every manager using this platform must be gone first.
        jassert (registrations.empty());
    }

    std::shared_ptr<SimulatedUnit> SimulatedHidPlatform::addUnit (int serialNumber, bool plugIn,
                                                                  juce::uint16 vendorId, juce::uint16 productId)
    {
        auto unit = std::make_shared<SimulatedUnit> (serialNumber, vendorId, productId);

        {
            const std::lock_guard<std::mutex> sl (unitLock);
            // Every unit enters the table unplugged. Plugging it in goes through plug(), so the
            // news goes out just as it does for a later plug.
            entries.push_back ({ unit, false, {} });
        }

        if (plugIn)
            plug (unit);

        return unit;
    }

    void SimulatedHidPlatform::plug (const std::shared_ptr<SimulatedUnit>& unit)
    {
        {
            const std::lock_guard<std::mutex> sl (unitLock);
            for (auto& entry : entries)
                if (entry.unit == unit)
                    entry.plugged = true;
        }

        // Sent after unitLock is released, because a callback that enumerates takes that lock
        // itself.
        sendDeviceChangeNews();
    }

    void SimulatedHidPlatform::unplug (const std::shared_ptr<SimulatedUnit>& unit)
    {
        {
            const std::lock_guard<std::mutex> sl (unitLock);
            for (auto& entry : entries)
                if (entry.unit == unit)
                    entry.plugged = false;
        }

        // The entry is already marked unplugged, so listeners that react to the news no longer
        // find the path, and their old connections are already broken.
        unit->cutConnections();
        sendDeviceChangeNews();
    }

    void SimulatedHidPlatform::setOpenFailure (const std::shared_ptr<SimulatedUnit>& unit, const HidOpenFailure& failure)
    {
        {
            const std::lock_guard<std::mutex> sl (unitLock);
            for (auto& entry : entries)
                if (entry.unit == unit)
                    entry.openFailure = failure;
        }

        // The table keeps the reason for getOpenFailure, while the unit itself does the refusing
        // in open().
        unit->setOpenFails (failure.isFailure());
    }

    // Answers for unplugged units too; an unknown path gives an empty failure.
    HidOpenFailure SimulatedHidPlatform::getOpenFailure (const juce::String& path)
    {
        const std::lock_guard<std::mutex> sl (unitLock);
        for (const auto& entry : entries)
            if (entry.unit->getPath() == path)
                return entry.openFailure;

        return {};
    }

    void SimulatedHidPlatform::sendDeviceChangeNews()
    {
        const std::lock_guard<std::mutex> sl (newsLock);
        for (auto* registration : registrations)
            if (registration->onDeviceChange != nullptr)
                registration->onDeviceChange();
    }

    int SimulatedHidPlatform::getNumEnumerations() const
    {
        const std::lock_guard<std::mutex> sl (unitLock);
        return numEnumerations;
    }

    juce::StringArray SimulatedHidPlatform::enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId)
    {
        const std::lock_guard<std::mutex> sl (unitLock);
        // Counts every call, including those that find nothing.
        ++numEnumerations;

        juce::StringArray paths;
        for (const auto& entry : entries)
            if (entry.plugged && entry.unit->getVendorId() == vendorId && entry.unit->getProductId() == productId)
                paths.add (entry.unit->getPath());

        return paths;
    }

    std::unique_ptr<HidConnection> SimulatedHidPlatform::openDevice (const juce::String& path)
    {
        std::shared_ptr<SimulatedUnit> unit;

        {
            const std::lock_guard<std::mutex> sl (unitLock);
            for (const auto& entry : entries)
                if (entry.plugged && entry.unit->getPath() == path)
                    unit = entry.unit;
        }

        if (unit == nullptr)
            return {};

        // The unit is opened outside unitLock; the shared pointer copied above keeps it alive. A
        // negative generation means that it refused.
        const auto generation = unit->open();
        if (generation < 0)
            return {};

        return std::make_unique<SimulatedConnection> (unit, generation, openNow, mostOpenAtOnce);
    }

    std::unique_ptr<HidDeviceChangeNotifier> SimulatedHidPlatform::createDeviceChangeNotifier (std::function<void()> onDeviceChange)
    {
        auto registration = std::make_unique<Registration> (*this, std::move (onDeviceChange));

        const std::lock_guard<std::mutex> sl (newsLock);
        // Only a raw pointer is kept: the caller owns the registration, whose destructor takes it
        // out of this list.
        registrations.push_back (registration.get());
        return registration;
    }

    void SimulatedHidPlatform::unregister (Registration* registration)
    {
        const std::lock_guard<std::mutex> sl (newsLock);
        registrations.erase (std::remove (registrations.begin(), registrations.end(), registration), registrations.end());
    }
}
