#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HostCallRouter;

/**
    The parameter store: the hub through which every part of the plug-in reads, writes
    and observes its values.

    Automatable values are floats in plain units, each backed by one host parameter;
    non-automatable values are juce::vars. Both are observed per index. A writer that
    also listens to the index it writes names itself as the source and is not told
    about its own write.

    Threads: message thread only. Values produced elsewhere arrive through a host
    parameter's async update or a ThreadBarierNonAutomatableParameter.
*/
class KvParamsManager
{
public:
    class AutomatableParamListener
    {
    public:
        virtual ~AutomatableParamListener() = default;
        virtual void automatableParamChanged (int index, float value);
        virtual void automatableParamChangedBy (void* source, int index, float value);
        virtual void automatableParamGestureChanged (int index, bool starting);
        virtual void automatableParamGestureChangedBy (void* source, int index, bool starting);
    };

    class NonAutomatableParamListener
    {
    public:
        virtual ~NonAutomatableParamListener() = default;
        virtual void nonAutomatableParamChanged (int index, juce::var value) = 0;
    };

    struct AutomatableParameter
    {
        juce::AudioProcessorParameter* hostParameter = nullptr;
        juce::Array<AutomatableParamListener*> listeners;
        int index = 0;
        float value = 0.0f;
        int gestureDepth = 0;

        void setValue (void* source, float newValue);
        void beginGesture (void* source);
        void endGesture (void* source);
        float snapToLegalValue (float v) const;
    };

    struct NonAutomatableParameter
    {
        juce::var value;
        juce::Array<NonAutomatableParamListener*> listeners;
    };

    explicit KvParamsManager (juce::AudioProcessor* owner);
    virtual ~KvParamsManager();

    virtual void setAutomatableParam (void* source, int index, float value);
    virtual void beginAutomatableGesture (void* source, int index);
    virtual void endAutomatableGesture (void* source, int index);

    /** A writer that names itself as source (the editor, the unit) is about to change index:
        whatever the store still owes from before is done first, so that the writer sees what
        it would overwrite. Message thread. */
    virtual void prepareForChangeBy (void* /*source*/, int /*index*/)     {}
    virtual void setNonAutomatableParam (NonAutomatableParamListener* source, int index, juce::var value);

    void addAutomatableParameter (juce::AudioProcessorParameter* hostParameter);
    void addNonAutomatableParameter (const juce::var& defaultValue);

    void addAutomatableListener (AutomatableParamListener* listener, int index, bool skipInitialCall = false);
    void removeAutomatableListener (AutomatableParamListener* listener, int index);
    void addNonAutomatableListener (NonAutomatableParamListener* listener, int index, bool skipInitialCall = false);
    void removeNonAutomatableListener (NonAutomatableParamListener* listener, int index);

    float getAutomatableParam (int index) const;

    /** Whether a change gesture is open on an automatable index. */
    bool isGestureOpen (int index) const;

    /** How many change gestures are open on an automatable index (0 out of range). */
    int getAutomatableGestureDepth (int index) const;
    juce::var getNonAutomatableParam (int index) const;

    int getNumAutomatableParams() const noexcept        { return automatable.size(); }
    int getNumNonAutomatableParams() const noexcept     { return nonAutomatable.size(); }

    /** Marks a whole-state change (a load, a reset, a snapshot switch, an undo): host writes
        that have not reached the store yet are dropped, and every host parameter shows the
        store's value. The host parameter that is the source of the change keeps its own
        write. Message thread.
    */
    void supersedeHostWrites (void* source = nullptr);

    /** True while the host parameters show values the store does not hold yet (a state
        decoded on another thread that waits for the message thread); the store's own
        values are then not shown to the host. Message thread.
    */
    virtual bool areHostParametersHeld() const      { return false; }

    /** True while a whole-state change (a load, a preset, a reset) has begun and not yet
        written everything it sets. Any thread.
    */
    virtual bool isWholeStateChangeUnderWay() const { return false; }

    /** The host parameter of an index, or null. */
    juce::AudioProcessorParameter* getHostParameter (int index) const;

    /** Where the host parameters make their calls into the host; null makes them at once. */
    void setHostCallRouter (HostCallRouter* router) noexcept    { hostCallRouter = router; }
    HostCallRouter* getHostCallRouter() const noexcept          { return hostCallRouter; }

    juce::AudioProcessor* getOwner() const noexcept     { return owner; }
    void setOwner (juce::AudioProcessor* newOwner) noexcept { owner = newOwner; }

protected:
    bool isAutomatableIndex (int index) const noexcept      { return juce::isPositiveAndBelow (index, automatable.size()); }
    bool isNonAutomatableIndex (int index) const noexcept   { return juce::isPositiveAndBelow (index, nonAutomatable.size()); }
    AutomatableParameter& automatableRecord (int index)     { return *automatable.getUnchecked (index); }

private:
    juce::AudioProcessor* owner;
    HostCallRouter* hostCallRouter = nullptr;
    juce::OwnedArray<AutomatableParameter> automatable;
    juce::OwnedArray<NonAutomatableParameter> nonAutomatable;

    JUCE_DECLARE_NON_COPYABLE (KvParamsManager)
};
