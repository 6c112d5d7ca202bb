/*
 * Keeps a status icon in step with two flags: the setters ignore a repeated value and otherwise go
 * through reevaluate(), which picks the colour and decides whether the timer runs to flip it.
 */
#include "widgets/MenuBarUsbButton.h"
#include "widgets/MenuBarIcons.h"

MenuBarUsbButton::MenuBarUsbButton()
{
    setShape (MenuBarIcons::usb());
}

MenuBarUsbButton::~MenuBarUsbButton()
{
    stopTimer();
}

void MenuBarUsbButton::setConnected (bool isConnectedNow)
{
    if (isConnectedNow == connected)
        return;

    connected = isConnectedNow;
    reevaluate();
}

void MenuBarUsbButton::setDeviceCount (int count)
{
    // Only the step between none and some counts: going from 1 to 3 leaves a running blink
    // undisturbed.
    if ((count > 0) == devicesPresent)
        return;

    devicesPresent = count > 0;
    reevaluate();
}

void MenuBarUsbButton::setColourScheme (const KvColourScheme& scheme)
{
    blinkOffColour = scheme.itemOff;
    blinkOnColour = scheme.itemActive;
    MenuBarShapeButton::setColourScheme (scheme);
    // Follows the current phase, so a scheme change during a blink keeps its rhythm.
    offColour = blinkPhase ? scheme.itemActive : scheme.itemOff;
    repaint();
}

void MenuBarUsbButton::reevaluate()
{
    stopTimer();
    blinkPhase = connected;

    if (connected)
    {
        offColour = blinkOnColour;
    }
    else if (devicesPresent)
    {
        startTimer (blinkIntervalMs);
        offColour = blinkOffColour;
    }
    else
    {
        offColour = blinkOffColour;
    }

    repaint();
}

void MenuBarUsbButton::timerCallback()
{
    blinkPhase = ! blinkPhase;
    offColour = blinkPhase ? blinkOnColour : blinkOffColour;
    repaint();
}
