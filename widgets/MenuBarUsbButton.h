#pragma once

#include "widgets/MenuBarShapeButton.h"

/**
    The menu bar's USB icon: steady in the active colour while this instance holds a unit,
    blinking between the off and active colours every 500 ms while units are listed but
    none is held, steady off while none is listed.

    Threads: message thread.
*/
class MenuBarUsbButton  : public MenuBarShapeButton,
                          private juce::Timer
{
public:
    MenuBarUsbButton();
    ~MenuBarUsbButton() override;

    void setConnected (bool isConnected);
    void setDeviceCount (int count);

    bool isConnected() const noexcept           { return connected; }
    bool areDevicesPresent() const noexcept     { return devicesPresent; }
    bool isBlinking() const noexcept            { return isTimerRunning(); }
    bool getBlinkPhase() const noexcept         { return blinkPhase; }

    void setColourScheme (const KvColourScheme& scheme) override;

    static constexpr int blinkIntervalMs = 500;

private:
    void reevaluate();
    void timerCallback() override;

    bool connected = false;
    bool devicesPresent = false;
    bool blinkPhase = false;
    juce::Colour blinkOffColour, blinkOnColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarUsbButton)
};
