#include "core/host/ComponentHandlerGuard.h"
#include "core/KvDawParameter.h"
#include "core/host/HostCallRouter.h"
#include "core/host/HostObjectReferences.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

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
    Handler (HostCallRouter& r, const juce::AudioProcessor& p, Vst::IComponentHandler& hostHandler)
        : router (&r), processor (&p), host (hostHandler)
    {
        host.addRef();
    }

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
        if ((flags & Vst::kParamValuesChanged) != 0)
            tellValuesTheStateChanged();

        if ((flags & Vst::kParamValuesChanged) != 0 && deferValuesChanged())
        {
            flags &= ~Vst::kParamValuesChanged;

            if (flags == 0)
                return kResultOk;
        }

        return host.restartComponent (flags);
    }

    /** A state from the host is about to be set (host's thread): what the controller gives
        the host until the controller's state is set. */
    void noteValuesBeforeState (Vst::EditController& controller)
    {
        const std::lock_guard<std::recursive_mutex> sl (routerLock);

        if (router == nullptr)
            return;

        valuesBeforeState.clear();

        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};

            if (controller.getParameterInfo (i, info) == kResultOk)
                valuesBeforeState.emplace_back (info.id, controller.getParamNormalized (info.id));
        }

        stateController = &controller;
    }

    /** The guard goes: requests are passed on as they come from now on. */
    void detach()
    {
        const std::lock_guard<std::recursive_mutex> sl (routerLock);
        router = nullptr;
        processor = nullptr;
        stateController = nullptr;
        valuesBeforeState.clear();
    }

    Vst::IComponentHandler& getHost() noexcept      { return host; }

private:
    // The wrapper asks the host to read every value again where the controller has just taken
    // the state's values (the end of setComponentState). Ardour 7.3 updates its controls only
    // from that request or from edits, and takes either, once its own call has returned, as a
    // change made after the state (it marks the preset it has just loaded as changed): the
    // values the state changed are told to the host here, inside its call, as edits. The
    // request itself goes later (deferValuesChanged).
    void tellValuesTheStateChanged()
    {
        std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> changed;

        {
            const std::lock_guard<std::recursive_mutex> sl (routerLock);

            if (router == nullptr || stateController == nullptr)
                return;

            for (const auto& [id, before] : valuesBeforeState)
            {
                const auto now = stateController->getParamNormalized (id);

                if (! (now == before))
                    changed.emplace_back (id, now);
            }

            valuesBeforeState.clear();
            stateController = nullptr;
        }

        for (const auto& [id, value] : changed)
            host.performEdit (id, value);
    }

    bool deferValuesChanged()
    {
        const std::lock_guard<std::recursive_mutex> sl (routerLock);

        if (router == nullptr)
            return false;

        // What the host can read now: the wrapper makes the request where the host is about
        // to read every value back (at the end of setComponentState), the latest one counts.
        valuesAtRequest = valuesShownByPlugin();

        if (valuesChangedPending.exchange (true))
            return true;

        // Holds the handler (and so the host's) until the request has gone out or was dropped.
        addRef();
        std::shared_ptr<Handler> self (this, [] (Handler* h) { h->release(); });

        // Whether the host has anything to read again is looked at once the message loop
        // turns: a request that is not needed costs no thread.
        juce::MessageManager::callAsync ([self] { self->passValuesChangedOnIfNeeded(); });
        return true;
    }

    void passValuesChangedOnIfNeeded()
    {
        const std::lock_guard<std::recursive_mutex> sl (routerLock);

        // A host reads every value back once it has set the controller's state (Ardour 7.3 at
        // the end of its own load): when they are still the ones it could read then, there is
        // nothing to read again, and a host may count the request itself as a change made
        // after the state (Ardour marks the preset it loaded as changed). Host writes do not
        // count: the host has them, and one may be a value the plug-in sent out before the
        // state, which the host hands the controller only now (a host passes the processor's
        // output changes on late); a host reading every value back then would take that old
        // value over the state's.
        if (router == nullptr || valuesShownByPlugin() == valuesAtRequest)
        {
            valuesChangedPending = false;
            return;
        }

        // Holds the handler (and so the host's) until the request has gone out or was dropped.
        addRef();
        std::shared_ptr<Handler> self (this, [] (Handler* h) { h->release(); });
        router->callHostLater ([self] { self->passValuesChangedOn(); });
    }

    void passValuesChangedOn()
    {
        // A host tearing the plug-in down disconnects the component first, which detaches
        // this, so it never hears the request afterwards. No lock is held across the call:
        // the host may take a lock of its own there that it also holds while it calls in here
        // from another thread (a state load), and the two would wait for each other.
        bool attached = false;

        {
            const std::lock_guard<std::recursive_mutex> sl (routerLock);
            valuesChangedPending = false;
            attached = router != nullptr;
        }

        if (attached)
            host.restartComponent (Vst::kParamValuesChanged);
    }

    // The normalised values the plug-in itself has shown the host through the processor's
    // parameters, host writes left out; router lock held.
    std::vector<float> valuesShownByPlugin() const
    {
        std::vector<float> values;

        if (processor != nullptr)
        {
            const auto& parameters = processor->getParameters();
            values.reserve ((size_t) parameters.size());

            for (auto* parameter : parameters)
            {
                if (auto* daw = dynamic_cast<const KvDawParameter*> (parameter))
                    values.push_back (daw->getValueShownByStore());
                else
                    values.push_back (parameter->getValue());
            }
        }

        return values;
    }

    std::recursive_mutex routerLock;
    HostCallRouter* router;
    const juce::AudioProcessor* processor;
    std::vector<float> valuesAtRequest;
    Vst::EditController* stateController = nullptr;
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> valuesBeforeState;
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
ComponentHandlerGuard::ComponentHandlerGuard (HostCallRouter& r, const juce::AudioProcessor& p) : router (r), processor (p) {}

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

    auto* newHandler = new Handler (router, processor, *current);
    controller->setComponentHandler (newHandler);

    if (handler != nullptr)
    {
        handler->detach();
        handler->release();
    }

    handler = newHandler;
}

void ComponentHandlerGuard::stateAboutToBeSet()
{
    const juce::ScopedLock sl (lock);

    if (controller != nullptr && handler != nullptr && controller->getComponentHandler() == handler)
        handler->noteValuesBeforeState (*controller);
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
