/*
 * Turns platform path listings into deviceRemoved and deviceAdded calls on the filter's owner,
 * with knownPaths as the memory between scans. Removals go first, so a listed path whose device
 * failed reading gets a fresh HidDevice. Opening is a separate step: the owner's service pass
 * hands over a device such a scan added, and it gains its connection here.
 */
#include "hardware/HidDeviceScanner.h"
#include "hardware/HidManager.h"

HidDeviceScanner::HidDeviceScanner (HidDeviceFilter& filterToServe, std::shared_ptr<HidPlatform> platformToUse)
    : filter (filterToServe),
      platform (std::move (platformToUse)),
      watcher (*platform)
{
    watcher.onDeviceChange = [this] { scan (false); };
    // Runs before filter.scanner is assigned, so deviceAdded must not reach for the scanner
    // through the filter.
    scan (true);
}

HidDeviceScanner::~HidDeviceScanner()
{
    watcher.onDeviceChange = nullptr;
}

juce::StringArray HidDeviceScanner::enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId)
{
    return platform->enumerateDevicePaths (vendorId, productId);
}

void HidDeviceScanner::scan (bool forgetKnown)
{
    if (forgetKnown)
        knownPaths.clear();

    const auto present = enumerateDevicePaths (filter.vendorId, filter.productId);
    const auto lost = filter.owner.getPathsOfLostDevices();

    // With A and B known, A and C present and A lost, both A and B vanish, then A and C are added.
    juce::StringArray vanished;
    for (const auto& path : knownPaths)
        if (! present.contains (path) || lost.contains (path))
            vanished.addIfNotAlreadyThere (path);

    for (const auto& path : vanished)
    {
        knownPaths.removeString (path);
        filter.owner.deviceRemoved (path);
    }

    for (const auto& path : present)
    {
        if (knownPaths.contains (path))
            continue;

        knownPaths.add (path);
        filter.owner.deviceAdded (path);
    }
}

bool HidDeviceScanner::open (HidDevice& device)
{
    auto connection = platform->openDevice (device.getPath());
    if (connection == nullptr)
    {
        // Kept for the device selector, which shows a unit it cannot open and why.
        device.setOpenFailure (platform->getOpenFailure (device.getPath()));
        return false;
    }

    device.setOpenFailure ({});

    // Lengths include the report id byte, so 2 is the least that leaves a payload byte.
    const auto inputLength = connection->getInputReportLength();
    const auto outputLength = connection->getOutputReportLength();

    // A device that declares no usable reports is left closed rather than read into nothing.
    if (! juce::isPositiveAndNotGreaterThan (inputLength, maxReportLength) || inputLength < 2
        || ! juce::isPositiveAndNotGreaterThan (outputLength, maxReportLength) || outputLength < 2)
        return false;

    device.attachConnection (std::move (connection));
    device.tellListenersConnectionChanged (true);

    // A close requested meanwhile stays requested, so the next pass serves it.
    device.changeState (HidDevice::openRequested, HidDevice::open);
    return true;
}
