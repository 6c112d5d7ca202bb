#pragma once

#include "core/CommandManager.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's main menu. While it exists it is a listener of the instance's command
    queue and takes "showDeviceSelector".

    Threads: message thread.
*/
class MainMenu  : public juce::Component,
                  public CommandListener
{
public:
    explicit MainMenu (CommandManager& commands);
    ~MainMenu() override;

    bool commandReceived (const KvCommand& command) override;

    /** How many device-selector requests this menu has taken. */
    int getNumDeviceSelectorRequests() const noexcept   { return deviceSelectorRequests; }

private:
    CommandManager& commands;
    int deviceSelectorRequests = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenu)
};
