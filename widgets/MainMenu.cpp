#include "widgets/MainMenu.h"
#include "core/constants/CommandIds.h"

MainMenu::MainMenu (CommandManager& c) : commands (c)
{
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

    ++deviceSelectorRequests;
    return true;
}
