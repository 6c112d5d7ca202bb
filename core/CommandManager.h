#pragma once

#include <juce_events/juce_events.h>
#include <memory>

/** One named command; commands compare by identifier. */
class KvCommand
{
public:
    explicit KvCommand (const juce::Identifier& n) : name (n) {}
    virtual ~KvCommand() = default;

    const juce::Identifier name;
};

std::unique_ptr<KvCommand> makeCommand (const juce::Identifier& name);

/** Receiver of commands: returns true when it took the command. */
class CommandListener
{
public:
    virtual ~CommandListener() = default;
    virtual bool commandReceived (const KvCommand& command) = 0;
};

/**
    The instance's command queue. Delivers one command per turn of the message loop,
    offers it to the listeners latest added first, and hands what none takes to
    unhandledCommand.

    Threads: message thread only.
*/
class CommandManager
{
public:
    CommandManager();
    virtual ~CommandManager();

    virtual void unhandledCommand (std::unique_ptr<KvCommand> command);

    void postCommand (std::unique_ptr<KvCommand> command);
    void addCommandListener (CommandListener* listener);
    void removeCommandListener (CommandListener* listener);
    void dispatchNextCommand();

    int getNumPendingCommands() const noexcept  { return queue.size(); }

private:
    struct CommandAsyncCallback  : public juce::AsyncUpdater
    {
        explicit CommandAsyncCallback (CommandManager& m) : manager (m) {}
        ~CommandAsyncCallback() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { manager.dispatchNextCommand(); }

        CommandManager& manager;
    };

    CommandAsyncCallback asyncCallback { *this };
    juce::Array<CommandListener*> listeners;
    juce::OwnedArray<KvCommand> queue;

    JUCE_DECLARE_NON_COPYABLE (CommandManager)
};
