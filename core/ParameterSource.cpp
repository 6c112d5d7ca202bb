/*
 * Sorts the opaque source pointer of a parameter change into a kind by comparing addresses and,
 * where needed, asking the listener's type; the first match wins.
 */
#include "core/ParameterSource.h"
#include "core/AutoQSetter.h"
#include "core/HwParameter.h"
#include "core/KvDawParameter.h"
#include "core/LumentropeParamsManager.h"

namespace
{
    // Converting to the listener base first matters: with several bases, an object's own address
    // can differ from that of its listener part.
    void* listenerAddress (KvParamsManager::AutomatableParamListener* listener)
    {
        return static_cast<void*> (listener);
    }
}

ParameterSource::Kind ParameterSource::kindOf (const KvParamsManager& store, int index, void* source)
{
    if (source == nullptr)
        return Kind::none;

    if (auto* host = dynamic_cast<KvDawParameter*> (store.getHostParameter (index)))
        if (listenerAddress (host) == source)
            return Kind::host;

    // For any other store type, only none, host and other are possible results.
    if (auto* product = dynamic_cast<const LumentropeParamsManager*> (&store))
    {
        for (int i = 0; i < product->getNumAutoQSetters(); ++i)
            if (listenerAddress (product->getAutoQSetter (i)) == source)
                return Kind::autoQ;

        // Only a registered listener is known to be a listener object whose type may be asked.
        if (auto* listener = product->findAutomatableListener (source, index))
            if (dynamic_cast<HwParameter*> (listener) != nullptr)
                return Kind::unit;
    }

    return Kind::other;
}
