#pragma once

#include "hardware/platform/HidPlatform.h"
#include "support/SimulatedUnit.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace lmt::test
{
    /**
        The HID seam over simulated units: it lists the units that are plugged in, opens them,
        and sends device-change news when a test plugs or unplugs one.

        Threads: the test's thread plugs and unplugs; the device layer calls in from the message
        thread (listing, news) and the HID I/O thread (opening).
    */
    class SimulatedHidPlatform final : public HidPlatform
    {
    public:
        SimulatedHidPlatform() = default;
        ~SimulatedHidPlatform() override;

        /** A new unit with that serial number, plugged in unless told otherwise. */
        std::shared_ptr<SimulatedUnit> addUnit (int serialNumber, bool plugIn = true,
                                                juce::uint16 vendorId = 0x04d8, juce::uint16 productId = 0xf044);

        void plug (const std::shared_ptr<SimulatedUnit>& unit);

        /** Pulls the cable: open connections break at once, and the news goes out. */
        void unplug (const std::shared_ptr<SimulatedUnit>& unit);

        /** Makes every attempt to open the unit fail with that reason, as a node the user may
            not open does; an empty failure lets it open again. */
        void setOpenFailure (const std::shared_ptr<SimulatedUnit>& unit, const HidOpenFailure& failure);

        /** Sends device-change news without changing anything. */
        void sendDeviceChangeNews();

        int getNumEnumerations() const;

        /** The most units that were open at the same time. */
        int getMostOpenAtOnce() const noexcept     { return mostOpenAtOnce.load(); }
        int getNumOpenNow() const noexcept         { return openNow.load(); }

        //==============================================================================
        juce::StringArray enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId) override;
        std::unique_ptr<HidConnection> openDevice (const juce::String& path) override;
        HidOpenFailure getOpenFailure (const juce::String& path) override;
        std::unique_ptr<HidDeviceChangeNotifier> createDeviceChangeNotifier (std::function<void()> onDeviceChange) override;

    private:
        struct Registration;

        struct Entry
        {
            std::shared_ptr<SimulatedUnit> unit;
            bool plugged = false;
            HidOpenFailure openFailure;
        };

        void unregister (Registration* registration);

        mutable std::mutex unitLock;
        std::vector<Entry> entries;
        int numEnumerations = 0;

        std::atomic<int> openNow { 0 }, mostOpenAtOnce { 0 };

        std::mutex newsLock;
        std::vector<Registration*> registrations;
    };
}
