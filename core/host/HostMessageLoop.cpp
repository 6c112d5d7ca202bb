// The framework's own Linux message-thread class is the one its plug-in wrappers share; it is
// declared in a header of the plug-in client module, which needs the X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/host/HostMessageLoop.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct HostMessageLoop::Shared
{
    // The same object as the wrapper's: held here so that it is not restarted under us.
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

HostMessageLoop::HostMessageLoop() : shared (std::make_unique<Shared>()) {}

HostMessageLoop::~HostMessageLoop()
{
    if (takenOver && ! shared->messageThread->isRunning())
        shared->messageThread->start();
}

void HostMessageLoop::takeOverOnThisThread()
{
    auto* mm = juce::MessageManager::getInstance();

    if (mm->isThisTheMessageThread())
        return;

    if (shared->messageThread->isRunning())
        shared->messageThread->stop();

    mm->setCurrentThreadAsMessageThread();
    takenOver = true;
}

void HostMessageLoop::dispatchPending()
{
    // Bounded: a callback that posts again must not keep the host's thread here.
    for (int pass = 0; pass < 16; ++pass)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return;
}

#else

struct HostMessageLoop::Shared {};
HostMessageLoop::HostMessageLoop() = default;
HostMessageLoop::~HostMessageLoop() = default;
void HostMessageLoop::takeOverOnThisThread()  {}
void HostMessageLoop::dispatchPending()       {}

#endif
