#include "core/CommandManager.h"

std::unique_ptr<KvCommand> makeCommand (const juce::Identifier& name)
{
    return std::make_unique<KvCommand> (name);
}

CommandManager::CommandManager() = default;

CommandManager::~CommandManager()
{
    asyncCallback.cancelPendingUpdate();
}

void CommandManager::unhandledCommand (std::unique_ptr<KvCommand>) {}

void CommandManager::postCommand (std::unique_ptr<KvCommand> command)
{
    if (command == nullptr)
        return;

    queue.add (command.release());
    asyncCallback.triggerAsyncUpdate();
}

void CommandManager::addCommandListener (CommandListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void CommandManager::removeCommandListener (CommandListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void CommandManager::dispatchNextCommand()
{
    if (queue.isEmpty())
        return;

    std::unique_ptr<KvCommand> command (queue.removeAndReturn (0));
    bool taken = false;

    for (int i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
            continue;   // a listener removed itself while handling an earlier offer

        if (listeners.getUnchecked (i)->commandReceived (*command))
        {
            taken = true;
            break;
        }
    }

    // The next turn is asked for only once this command is done: one that opens a modal
    // dialog must not have the next command delivered inside its dialog's loop.
    if (! taken)
        unhandledCommand (std::move (command));

    if (! queue.isEmpty())
        asyncCallback.triggerAsyncUpdate();
}
