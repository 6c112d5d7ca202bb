#pragma once

#include "hardware/platform/HidPlatform.h"

/**
    The HID seam with no units at all, for the plug-in code a host tool links in itself (its
    reference instances): only the loaded bundle's own copy of the HID layer talks to hidapi,
    as it would in a host.
*/
struct NoUnitsPlatform  : public HidPlatform
{
    juce::StringArray enumerateDevicePaths (juce::uint16, juce::uint16) override            { return {}; }
    std::unique_ptr<HidConnection> openDevice (const juce::String&) override                { return {}; }
    std::unique_ptr<HidDeviceChangeNotifier> createDeviceChangeNotifier (std::function<void()>) override   { return {}; }
};
