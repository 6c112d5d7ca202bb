#pragma once

#include "widgets/KvMainMenu.h"
#include "core/CommandManager.h"
#include "core/KvParamsManager.h"

class LumentropePluginInstance;

/**
    The editor's top bar, the product's menu bar. While it exists it is a listener of the
    instance's command queue and takes "showDeviceSelector", which opens its device
    selector.

    This holds the least of the menu the editor needs; the settings popup, the preset menu
    and the device selector itself come with their own work (until then, opening the
    device selector only counts the requests).

    Threads: message thread.
*/
class MainMenu  : public KvMainMenu,
                  public CommandListener
{
public:
    MainMenu (KvParamsManager& params, LumentropePluginInstance& instance);
    ~MainMenu() override;

    bool commandReceived (const KvCommand& command) override;
    void openDeviceSelector() override;

    /** How many times the device selector was asked for. */
    int getNumDeviceSelectorRequests() const noexcept   { return deviceSelectorRequests; }

private:
    KvParamsManager& params;
    LumentropePluginInstance& instance;
    CommandManager& commands;
    int deviceSelectorRequests = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenu)
};
