/*
 * Keeps the plain values of the automatable and non-automatable parameters in two indexed lists
 * and passes each change on to the listeners of its record. A write to an automatable index goes
 * to that record, which stores the value, then calls its listeners with the writer's source
 * pointer; the default handlers drop a call whose source is the listener itself, so a writer does
 * not hear its own change. A host parameter that is also a listener joins its record's list when
 * registered, which is how store changes and gestures reach it. Indices follow the order of
 * registration, so that order must match the indices the host parameters carry.
 */
#include "core/KvParamsManager.h"
#include "core/KvDawParameter.h"

//==============================================================================
void KvParamsManager::AutomatableParamListener::automatableParamChanged (int, float) {}

void KvParamsManager::AutomatableParamListener::automatableParamChangedBy (void* source, int index, float value)
{
    // The test compares addresses with the listener base of the object. A class with several bases
    // must convert itself to AutomatableParamListener* before passing itself as source, or the
    // addresses can differ and it hears its own change.
    if (source != static_cast<void*> (this))
        automatableParamChanged (index, value);
}

void KvParamsManager::AutomatableParamListener::automatableParamGestureChanged (int, bool) {}

void KvParamsManager::AutomatableParamListener::automatableParamGestureChangedBy (void* source, int index, bool starting)
{
    if (source != static_cast<void*> (this))
        automatableParamGestureChanged (index, starting);
}

//==============================================================================
// The loops read the list length again before every step: a listener added during the
// pass is called in the same pass, one removed shifts the others.
void KvParamsManager::AutomatableParameter::setValue (void* source, float newValue)
{
    // Stored before the calls, so a listener that reads the store back finds the new value. The
    // value is neither snapped nor compared with the old one: writing the same value twice calls
    // the listeners twice.
    value = newValue;

    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->automatableParamChangedBy (source, index, newValue);
}

void KvParamsManager::AutomatableParameter::beginGesture (void* source)
{
    // Depth never goes below zero: a stray end must not swallow the next begin.
    if (gestureDepth++ != 0)
        return;

    // Reached only when the depth goes from 0 to 1. Two begins followed by two ends give one start
    // call and one end call.
    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->automatableParamGestureChangedBy (source, index, true);
}

void KvParamsManager::AutomatableParameter::endGesture (void* source)
{
    // Left at -1, the depth would make the next begin return early, and its gesture would never be
    // announced.
    if (gestureDepth <= 0)
    {
        gestureDepth = 0;
        return;
    }

    if (--gestureDepth != 0)
        return;

    // The depth is already 0 here, so isGestureOpen answers false to a listener that asks during
    // the end call.
    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->automatableParamGestureChangedBy (source, index, false);
}

// Only a KvDawParameter brings a range to snap to; with another kind of host parameter the value
// comes back unchanged.
float KvParamsManager::AutomatableParameter::snapToLegalValue (float v) const
{
    if (auto* daw = dynamic_cast<KvDawParameter*> (hostParameter))
        return daw->snapPlainValue (v);

    return v;
}

//==============================================================================
KvParamsManager::KvParamsManager (juce::AudioProcessor* ownerToUse)
    : owner (ownerToUse)
{
}

KvParamsManager::~KvParamsManager()
{
    for (int i = nonAutomatable.size(); --i >= 0;)
        nonAutomatable.remove (i);

    for (int i = automatable.size(); --i >= 0;)
        automatable.remove (i);
}

void KvParamsManager::addAutomatableParameter (juce::AudioProcessorParameter* hostParameter)
{
    if (hostParameter == nullptr)
        return;

    auto* record = new AutomatableParameter();
    record->hostParameter = hostParameter;
    // Read before the record is added, so the first record gets index 0.
    record->index = automatable.size();

    // The record starts from the parameter's current value, and no listener is called for it.
    if (auto* daw = dynamic_cast<KvDawParameter*> (hostParameter))
        record->value = daw->getPlainValue();

    if (auto* listener = dynamic_cast<AutomatableParamListener*> (hostParameter))
        record->listeners.add (listener);

    automatable.add (record);
}

void KvParamsManager::addNonAutomatableParameter (const juce::var& defaultValue)
{
    auto* record = new NonAutomatableParameter();
    record->value = defaultValue;
    nonAutomatable.add (record);
}

//==============================================================================
void KvParamsManager::setAutomatableParam (void* source, int index, float value)
{
    if (isAutomatableIndex (index))
        automatable.getUnchecked (index)->setValue (source, value);
}

void KvParamsManager::beginAutomatableGesture (void* source, int index)
{
    if (isAutomatableIndex (index))
        automatable.getUnchecked (index)->beginGesture (source);
}

void KvParamsManager::endAutomatableGesture (void* source, int index)
{
    if (isAutomatableIndex (index))
        automatable.getUnchecked (index)->endGesture (source);
}

void KvParamsManager::setNonAutomatableParam (NonAutomatableParamListener* source, int index, juce::var value)
{
    if (! isNonAutomatableIndex (index))
        return;

    auto& record = *nonAutomatable.getUnchecked (index);
    record.value = std::move (value);

    for (int i = 0; i < record.listeners.size(); ++i)
    {
        auto* listener = record.listeners.getUnchecked (i);

        // The writer is skipped here in the loop, not in the listener as on the automatable side.
        // A null source reaches every listener.
        if (listener != source)
            listener->nonAutomatableParamChanged (index, record.value);
    }
}

//==============================================================================
void KvParamsManager::addAutomatableListener (AutomatableParamListener* listener, int index, bool skipInitialCall)
{
    if (listener == nullptr || ! isAutomatableIndex (index))
        return;

    auto& record = *automatable.getUnchecked (index);
    record.listeners.addIfNotAlreadyThere (listener);

    // The null source lets the default handler pass this first call on. Adding a listener again
    // does not list it twice, but does repeat this call.
    if (! skipInitialCall)
        listener->automatableParamChangedBy (nullptr, index, record.value);
}

void KvParamsManager::removeAutomatableListener (AutomatableParamListener* listener, int index)
{
    // Removal is per index: a listener added at 3 and 7 stays on the list of 7 after being removed
    // at 3.
    if (isAutomatableIndex (index))
        automatable.getUnchecked (index)->listeners.removeAllInstancesOf (listener);
}

void KvParamsManager::addNonAutomatableListener (NonAutomatableParamListener* listener, int index, bool skipInitialCall)
{
    if (listener == nullptr || ! isNonAutomatableIndex (index))
        return;

    auto& record = *nonAutomatable.getUnchecked (index);
    record.listeners.addIfNotAlreadyThere (listener);

    if (! skipInitialCall)
        listener->nonAutomatableParamChanged (index, record.value);
}

void KvParamsManager::removeNonAutomatableListener (NonAutomatableParamListener* listener, int index)
{
    if (isNonAutomatableIndex (index))
        nonAutomatable.getUnchecked (index)->listeners.removeAllInstancesOf (listener);
}

//==============================================================================
float KvParamsManager::getAutomatableParam (int index) const
{
    // An index out of range reads as 0, which a caller cannot tell from a stored 0.
    return isAutomatableIndex (index) ? automatable.getUnchecked (index)->value : 0.0f;
}

bool KvParamsManager::isGestureOpen (int index) const
{
    return isAutomatableIndex (index) && automatable.getUnchecked (index)->gestureDepth > 0;
}

int KvParamsManager::getAutomatableGestureDepth (int index) const
{
    return isAutomatableIndex (index) ? automatable.getUnchecked (index)->gestureDepth : 0;
}

juce::var KvParamsManager::getNonAutomatableParam (int index) const
{
    return isNonAutomatableIndex (index) ? nonAutomatable.getUnchecked (index)->value : juce::var (-1);
}

void KvParamsManager::supersedeHostWrites (void* source)
{
    // Message thread only, as supersedeHostWrite requires. The parameter that is the source keeps
    // its host write; the cast to the listener base yields the same address it passes as source.
    for (auto* record : automatable)
        if (auto* daw = dynamic_cast<KvDawParameter*> (record->hostParameter))
            if (static_cast<void*> (static_cast<AutomatableParamListener*> (daw)) != source)
                daw->supersedeHostWrite();
}

juce::AudioProcessorParameter* KvParamsManager::getHostParameter (int index) const
{
    return isAutomatableIndex (index) ? automatable.getUnchecked (index)->hostParameter : nullptr;
}
