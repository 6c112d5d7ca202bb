#include "widgets/MainMenu.h"
#include "core/LumentropePluginInstance.h"
#include "core/constants/CommandIds.h"

MainMenu::MainMenu (KvParamsManager& p, LumentropePluginInstance& i)
    : params (p), instance (i), commands (i)
{
    setName ("MainMenu");
    commands.addCommandListener (this);
}

MainMenu::~MainMenu()
{
    commands.removeCommandListener (this);
}

bool MainMenu::commandReceived (const KvCommand& command)
{
    if (command.name != CommandIds::showDeviceSelector)
        return false;

    openDeviceSelector();
    return true;
}

void MainMenu::openDeviceSelector()
{
    ++deviceSelectorRequests;
}
