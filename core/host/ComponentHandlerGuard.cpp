#include "core/host/ComponentHandlerGuard.h"
#include "core/host/HostCallRouter.h"
#include "core/host/HostObjectReferences.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstring>
#include <mutex>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual",
                                     "-Wold-style-cast", "-Wcast-qual", "-Wuseless-cast", "-Wextra")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/vst/vsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace Steinberg;

namespace
{
    // Answered only by the guard's own handler (the host's answers every other interface).
    constexpr TUID guardHandlerIid = { 'K', 'V', 'L', 'M', 'T', 'h', 'a', 'n', 'd', 'l', 'e', 'r', 'g', 'u', 'a', 'r' };

    bool sameIid (const TUID a, const TUID b)   { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    using References = HostObjectReferences;
}

//==============================================================================
class ComponentHandlerGuard::Handler  : public Vst::IComponentHandler
{
public:
    Handler (HostCallRouter& r, Vst::IComponentHandler& hostHandler) : router (&r), host (hostHandler)   { host.addRef(); }
    virtual ~Handler()                                                                                 { host.release(); }

    tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
    {
        if (sameIid (queriedIid, Vst::IComponentHandler_iid) || sameIid (queriedIid, guardHandlerIid))
        {
            addRef();
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }

        // Everything else (IComponentHandler2 and 3, the run loop, the identity) is the host's.
        return host.queryInterface (queriedIid, obj);
    }

    uint32 PLUGIN_API addRef() override     { return references.add(); }
    uint32 PLUGIN_API release() override    { return references.release (this); }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override                             { return host.beginEdit (id); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override    { return host.performEdit (id, value); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override                               { return host.endEdit (id); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0 && deferValuesChanged())
        {
            flags &= ~Vst::kParamValuesChanged;

            if (flags == 0)
                return kResultOk;
        }

        return host.restartComponent (flags);
    }

    /** The guard goes: requests are passed on as they come from now on. */
    void detach()
    {
        const std::lock_guard<std::recursive_mutex> sl (routerLock);
        router = nullptr;
    }

    Vst::IComponentHandler& getHost() noexcept      { return host; }

private:
    bool deferValuesChanged()
    {
        const std::lock_guard<std::recursive_mutex> sl (routerLock);

        if (router == nullptr)
            return false;

        // In a VST3 host whose UI thread cannot be reached later (no run loop of its own, no
        // GLib on that thread), the request goes as the wrapper makes it: from any other thread
        // it could reach a host that is already tearing the plug-in down.
        if (juce::PluginHostType::jucePlugInClientCurrentWrapperType == juce::AudioProcessor::wrapperType_VST3
             && ! router->isServedByRunLoop())
            return false;

        if (valuesChangedPending.exchange (true))
            return true;

        // Holds the handler (and so the host's) until the request has gone out or was dropped.
        addRef();
        std::shared_ptr<Handler> self (this, [] (Handler* h) { h->release(); });

        router->callHostLater ([self] { self->passValuesChangedOn(); });
        return true;
    }

    void passValuesChangedOn()
    {
        // A host tearing the plug-in down disconnects the component first, which detaches
        // this, so it never hears the request afterwards. The lock is not held across the
        // call: the host may take a lock of its own there that it also holds while it calls
        // in here from another thread (a state load), and the two would wait for each other.
        bool attached = false;

        {
            const std::lock_guard<std::recursive_mutex> sl (routerLock);
            valuesChangedPending = false;
            attached = router != nullptr;
        }

        if (attached)
            host.restartComponent (Vst::kParamValuesChanged);
    }

    std::recursive_mutex routerLock;
    HostCallRouter* router;
    Vst::IComponentHandler& host;
    std::atomic<bool> valuesChangedPending { false };
    References references;
};

//==============================================================================
namespace
{
    // In front of the wrapper component's connection point: tells the guard which peer the
    // host connects the component to. Every other interface is the wrapper's.
    class ConnectionGuard  : public Vst::IConnectionPoint
    {
    public:
        ConnectionGuard (Vst::IConnectionPoint& wrapperConnection, ComponentHandlerGuard& g)
            : connection (wrapperConnection), guard (g)
        {
            connection.addRef();
        }

        virtual ~ConnectionGuard()      { connection.release(); }

        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            if (! sameIid (queriedIid, Vst::IConnectionPoint_iid))
                return connection.queryInterface (queriedIid, obj);

            addRef();
            *obj = static_cast<Vst::IConnectionPoint*> (this);
            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override     { return references.add(); }
        uint32 PLUGIN_API release() override    { return references.release (this); }

        tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override
        {
            const auto result = connection.connect (other);
            guard.connected (other);
            return result;
        }

        tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override
        {
            guard.disconnected();
            return connection.disconnect (other);
        }

        tresult PLUGIN_API notify (Vst::IMessage* message) override
        {
            const auto result = connection.notify (message);

            // A host that connects the two through stand-ins of its own (Ardour) leaves JUCE's
            // controller to send its address, which the wrapper's component takes as JUCE's
            // controller class; that class's first base, at the same address, is the SDK's
            // EditController.
            Steinberg::int64 address = 0;

            if (message != nullptr && message->getAttributes() != nullptr
                 && message->getAttributes()->getInt ("JuceVST3EditController", address) == kResultTrue && address != 0)
            {
                guard.connectedTo (reinterpret_cast<Vst::EditController*> ((juce::pointer_sized_int) address));
            }

            return result;
        }

    private:
        // Holding the wrapper's component keeps the processor, and so the guard, alive.
        Vst::IConnectionPoint& connection;
        ComponentHandlerGuard& guard;
        References references;
    };
}

//==============================================================================
ComponentHandlerGuard::ComponentHandlerGuard (HostCallRouter& r) : router (r) {}

ComponentHandlerGuard::~ComponentHandlerGuard()
{
    const juce::ScopedLock sl (lock);
    dropController();
}

void ComponentHandlerGuard::dropController()
{
    if (handler != nullptr)
    {
        handler->detach();
        handler->release();
        handler = nullptr;
    }

    if (controller != nullptr)
    {
        controller->release();
        controller = nullptr;
    }
}

void ComponentHandlerGuard::connected (FUnknown* peer)
{
    // Only the wrapper's own controller, an object of this module, answers with an FObject
    // that is an EditController; a host's stand-in does not.
    if (auto* found = FCast<Vst::EditController> (peer))
        connectedTo (found);
}

void ComponentHandlerGuard::connectedTo (Vst::EditController* found)
{
    {
        const juce::ScopedLock sl (lock);

        if (found == controller)
            return;

        dropController();

        if (found == nullptr)
            return;

        found->addRef();
        controller = found;
    }

    guardHandler();
}

void ComponentHandlerGuard::disconnected()
{
    const juce::ScopedLock sl (lock);
    dropController();
}

void ComponentHandlerGuard::guardHandler()
{
    const juce::ScopedLock sl (lock);

    if (controller == nullptr)
        return;

    auto* current = controller->getComponentHandler();

    if (current == nullptr || current == handler)
        return;

    // One of these guards' handlers already (another instance's cannot be): nothing to do.
    if (hostHandlerOf (current) != current)
        return;

    auto* newHandler = new Handler (router, *current);
    controller->setComponentHandler (newHandler);

    if (handler != nullptr)
    {
        handler->detach();
        handler->release();
    }

    handler = newHandler;
}

bool ComponentHandlerGuard::isGuarding() const
{
    const juce::ScopedLock sl (lock);
    return controller != nullptr && handler != nullptr && controller->getComponentHandler() == handler;
}

FUnknown* ComponentHandlerGuard::hostHandlerOf (FUnknown* handler)
{
    if (handler == nullptr)
        return nullptr;

    void* obj = nullptr;

    if (handler->queryInterface (guardHandlerIid, &obj) != kResultOk || obj == nullptr)
        return handler;

    auto* ours = static_cast<Handler*> (static_cast<Vst::IComponentHandler*> (obj));
    auto* host = &ours->getHost();
    ours->release();
    return host;
}

int32_t ComponentHandlerGuard::queryConnectionPoint (juce::AudioPlayHead* wrapperPlayHead, const char* interfaceId, void** obj)
{
    *obj = nullptr;

    if (interfaceId == nullptr || ! sameIid (interfaceId, Vst::IConnectionPoint_iid))
        return kNoInterface;

    auto* connection = dynamic_cast<Vst::IConnectionPoint*> (wrapperPlayHead);

    if (connection == nullptr)
        return kNoInterface;

    *obj = static_cast<Vst::IConnectionPoint*> (new ConnectionGuard (*connection, *this));
    return kResultOk;
}
