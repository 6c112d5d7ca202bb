#include "tools/host/Vst3RunLoopHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <cstring>
#include <dlfcn.h>
#include <list>
#include <map>
#include <mutex>

using namespace Steinberg;

namespace
{
    bool sameIid (const TUID a, const TUID b)     { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    template <typename Interface>
    Interface* queryFrom (FUnknown* object, const TUID iid)
    {
        Interface* result = nullptr;

        if (object == nullptr || object->queryInterface (iid, (void**) &result) != kResultOk)
            return nullptr;

        return result;
    }
}

//==============================================================================
struct Vst3RunLoopHost::Impl  : public Vst::IHostApplication,
                                public Vst::IComponentHandler,
                                public Linux::IRunLoop,
                                public IPlugFrame
{
    ~Impl()
    {
        closeEditor();

        if (controllerPoint != nullptr && componentPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto** point : { &controllerPoint, &componentPoint })
            if (*point != nullptr)
                (*point)->release();

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }

        if (factory != nullptr)
            factory->release();

        timers.clear();

        for (auto& fd : fdHandlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd.first);

        if (moduleExit != nullptr)
            moduleExit();
    }

    bool load (const juce::String& bundlePath, juce::String& error)
    {
        const auto bundle = juce::File (bundlePath);
        const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = "cannot open " + binary.getFullPathName() + ": " + juce::String (dlerror());
            return false;
        }

        using EntryFn = bool (*) (void*);
        using FactoryFn = IPluginFactory* (*)();
        auto moduleEntry = (EntryFn) dlsym (handle, "ModuleEntry");
        moduleExit = (ExitFn) dlsym (handle, "ModuleExit");
        auto getFactory = (FactoryFn) dlsym (handle, "GetPluginFactory");

        if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (handle))
        {
            error = "not a VST3 module";
            moduleExit = nullptr;
            return false;
        }

        factory = getFactory();

        if (factory == nullptr)
        {
            error = "no factory";
            return false;
        }

        if (auto* factory3 = queryFrom<IPluginFactory3> (factory, IPluginFactory3_iid))
        {
            factory3->setHostContext (static_cast<Vst::IHostApplication*> (this));
            factory3->release();
        }

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent_iid, (void**) &component);
        }

        if (component == nullptr || component->initialize (static_cast<Vst::IHostApplication*> (this)) != kResultOk)
        {
            error = "no audio effect";
            return false;
        }

        TUID controllerId;

        if (component->getControllerClassId (controllerId) != kResultOk
             || factory->createInstance (controllerId, Vst::IEditController_iid, (void**) &controller) != kResultOk
             || controller == nullptr
             || controller->initialize (static_cast<Vst::IHostApplication*> (this)) != kResultOk)
        {
            error = "no edit controller";
            return false;
        }

        // As hosts do: the handler first, so that the controller has it when it connects.
        controller->setComponentHandler (this);

        componentPoint = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        return true;
    }

    bool openEditor (unsigned long parentWindow, int& width, int& height)
    {
        closeEditor();

        if (controller == nullptr)
            return false;

        view = controller->createView (Vst::ViewType::kEditor);

        if (view == nullptr)
            return false;

        ViewRect rect;

        if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
             || view->setFrame (this) != kResultOk
             || view->attached ((void*) (juce::pointer_sized_uint) parentWindow, kPlatformTypeX11EmbedWindowID) != kResultOk
             || view->getSize (&rect) != kResultOk)
        {
            closeEditor();
            return false;
        }

        attached = true;
        width = rect.getWidth();
        height = rect.getHeight();
        return true;
    }

    void closeEditor()
    {
        if (view == nullptr)
            return;

        if (attached)
            view->removed();

        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        attached = false;
    }

    juce::int64 findParameterId (const juce::String& title) const
    {
        for (auto& p : parameters())
            if (p.second == title)
                return (juce::int64) p.first;

        return -1;
    }

    std::vector<std::pair<Vst::ParamID, juce::String>> parameters() const
    {
        std::vector<std::pair<Vst::ParamID, juce::String>> result;

        for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info;

            if (controller->getParameterInfo (i, info) == kResultOk)
                result.emplace_back (info.id, juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)));
        }

        return result;
    }

    //==============================================================================
    // IHostApplication
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const juce::String hostName ("lmt_host");
        std::memset (name, 0, sizeof (Vst::String128));
        hostName.copyToUTF16 ((juce::CharPointer_UTF16::CharType*) name, sizeof (Vst::String128) - 2);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

    // IComponentHandler
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override                        { record (Call::Kind::beginEdit, id, 0.0); return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override   { record (Call::Kind::performEdit, id, v); return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override                          { record (Call::Kind::endEdit, id, 0.0); return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override                           { record (Call::Kind::restartComponent, 0, 0.0); return kResultOk; }

    // IPlugFrame: the window follows whatever size the view asks for.
    tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* newSize) override
    {
        return resized != nullptr && newSize != nullptr ? resized->onSize (newSize) : kInvalidArgument;
    }

    // IRunLoop: serviced by this program's message loop
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        auto& handlers = fdHandlers[fd];

        if (handlers.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
            {
                for (auto* h : fdHandlers[ready])
                    h->onFDIsSet (ready);
            });

        handlers.push_back (handler);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = fdHandlers.begin(); it != fdHandlers.end();)
        {
            it->second.erase (std::remove (it->second.begin(), it->second.end(), handler), it->second.end());

            if (it->second.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = fdHandlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (handler == nullptr || ms == 0)
            return kInvalidArgument;

        timers.emplace_back (handler, (int) ms);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.remove_if ([handler] (const TimerCaller& t) { return t.handler == handler; });
        return kResultOk;
    }

    // FUnknown: one object that lives as long as the host, so no counting.
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (sameIid (queried, Vst::IHostApplication_iid) || sameIid (queried, FUnknown_iid))
            *obj = static_cast<Vst::IHostApplication*> (this);
        else if (sameIid (queried, Vst::IComponentHandler_iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else if (sameIid (queried, IPlugFrame_iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (sameIid (queried, Linux::IRunLoop_iid))
        {
            runLoopQueried = true;
            *obj = static_cast<Linux::IRunLoop*> (this);
        }
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override     { return 1000; }
    uint32 PLUGIN_API release() override    { return 1000; }

    //==============================================================================
    void record (Call::Kind kind, Vst::ParamID id, double value)
    {
        const auto onHostThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        const std::lock_guard<std::mutex> sl (callLock);
        calls.push_back ({ kind, (unsigned int) id, value, onHostThread, juce::Time::getMillisecondCounter() });
    }

    struct TimerCaller  : private juce::Timer
    {
        TimerCaller (Linux::ITimerHandler* h, int ms) : handler (h)     { startTimer (ms); }
        ~TimerCaller() override                                         { stopTimer(); }
        void timerCallback() override                                   { handler->onTimer(); }

        Linux::ITimerHandler* handler;
    };

    using ExitFn = bool (*)();

    ExitFn moduleExit = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    bool attached = false;

    std::list<TimerCaller> timers;
    std::map<int, std::vector<Linux::IEventHandler*>> fdHandlers;
    bool runLoopQueried = false;

    std::mutex callLock;
    std::vector<Call> calls;
};

//==============================================================================
Vst3RunLoopHost::Vst3RunLoopHost() : impl (std::make_unique<Impl>()) {}
Vst3RunLoopHost::~Vst3RunLoopHost() = default;

bool Vst3RunLoopHost::load (const juce::String& bundlePath, juce::String& error)   { return impl->load (bundlePath, error); }
juce::String Vst3RunLoopHost::getParameterTitle (unsigned int id) const
{
    for (auto& p : impl->parameters())
        if (p.first == id)
            return p.second;

    return {};
}

bool Vst3RunLoopHost::openEditor (unsigned long parentWindow, int& width, int& height)
{
    return impl->openEditor (parentWindow, width, height);
}

void Vst3RunLoopHost::closeEditor()                                                { impl->closeEditor(); }
bool Vst3RunLoopHost::wasRunLoopQueried() const                                    { return impl->runLoopQueried; }
juce::int64 Vst3RunLoopHost::findParameterId (const juce::String& title) const     { return impl->findParameterId (title); }

std::vector<Vst3RunLoopHost::Call> Vst3RunLoopHost::takeCalls()
{
    const std::lock_guard<std::mutex> sl (impl->callLock);
    std::vector<Call> taken;
    taken.swap (impl->calls);
    return taken;
}
