#pragma once

#include "core/KvParamsManager.h"
#include "core/host/HostCallRouter.h"
#include <atomic>
#include <cstdint>
#include <functional>

/**
    The host-visible parameter of one automatable index.

    The host sees a normalised 0..1 value, stored atomically; the store holds the plain
    value. Host writes (any thread) reach the store through one async update; store
    changes and gestures (message thread) are passed on to the host.

    Whether a value the host sets is taken is the parameter's traffic's to say
    (ParameterTraffic), by the way the value came: with a process call (the host's input
    changes) or through the controller, where a copy of a value the plug-in handed over, or of
    a write of the host's that came the other way first, may come after newer ones.

    A value the plug-in hands over for the host never reaches the host after a write of the
    host's own: one the router still holds is dropped by the write, and one the wrapper may
    still be holding for its next process call is followed by the host's value (unless the
    host is known to keep its own value and pass the plug-in's back). The host and the plug-in
    end on the host's write.

    A host write stays marked as on its way until its update has delivered it. Whatever
    the store shows the host in the meantime (a change of its own, or a whole-state change
    such as a load) takes its place, so a write that was made before a load can never be
    applied after it. The value, that mark and a change count share one atomic word: the
    host's threads, the message thread and a state load on another thread can then each
    replace it without one overwriting a newer word of another.
*/
class KvDawParameter  : public juce::AudioProcessorParameter,
                        private juce::AsyncUpdater,
                        public KvParamsManager::AutomatableParamListener
{
public:
    using Range = juce::NormalisableRange<double>;

    KvDawParameter (KvParamsManager& manager, int index, const juce::String& name,
                    Range range, float plainDefault, const juce::String& label = {});
    ~KvDawParameter() override;

    //==============================================================================
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    Category getCategory() const override;

    //==============================================================================
    void automatableParamChanged (int index, float value) override;
    void automatableParamGestureChanged (int index, bool starting) override;

    //==============================================================================
    /** The current normalised value in plain units (not snapped). */
    float getPlainValue() const;
    /** A plain value snapped to the range's legal values. */
    float snapPlainValue (float plain) const;
    /** The normalised position of a plain value, snapped first. */
    float normalisedPositionOf (float plain) const;

    /** Drops a host write that has not reached the store yet and shows the store's current
        value to the host instead; a value the host set between two steps of the one stored
        stays. Message thread; the host is told when the value changes.
    */
    void supersedeHostWrite();

    /** Shows the plain value a state load will give the store, dropping a host write that
        has not reached the store yet. Any thread; the host is not told (a host reads the
        values back after it has set the state).
    */
    void showLoadedValue (float plain);

    /** Every load decoded on another thread that showed its values has been applied: a host
        write counted after them still waits for the state change that applies them to write
        everything, and a later state is not taken to come before it. Message thread. */
    void loadHoldEnded();

    /** The last value the store showed the host through this parameter (a change of its
        own, a load, a host write it refused). A host write it took is left out: the host
        has that value already. Any thread. */
    float getValueShownByStore() const noexcept { return shownByStore.load(); }

    /** The host's processing has stopped: a value held for the process calls to decide is
        taken. Any thread. */
    void processingStopped();

    /** A host write has been taken and has not reached the store yet. Any thread. */
    bool isHostWriteOnItsWay() const noexcept;

    /** What the traffic knows of this parameter (tests, diagnostics). */
    const ParameterTraffic& getTraffic() const noexcept     { return traffic; }

    const Range& getRange() const noexcept      { return range; }
    int getParamIndex() const noexcept          { return index; }

    std::function<juce::String (float)> textFunction;
    int decimals = 2;

protected:
    KvParamsManager& manager;
    const int index;
    const Range range;

private:
    void handleAsyncUpdate() override;

    // Tells the host a value, on the thread the store's host-call router picks.
    void announceToHost (float normalised);

    // A host write the traffic took: on its way to the store from here. Any thread.
    void takeHostWrite (float normalised);

    // Whether the wrapper may still hold a value other than this one for the host: it would
    // reach the host after a value shown since.
    bool otherValueMayBeOnItsWay (float normalised) const noexcept;

    float plainOf (float normalised) const;
    static float valueOf (std::uint64_t w) noexcept;
    static bool isHostWrite (std::uint64_t w) noexcept;
    static std::uint64_t makeWord (float value, bool hostWrite, std::uint64_t previous) noexcept;

    /** Shows a value of the store, and gives the value shown before in previous. False when
        nothing was replaced: the store holds its values back from the host, or (with
        keepEquivalent) the value shown is no host write on its way and snaps to the same
        stored value.
    */
    bool showStoreValue (float normalised, float& previous, bool keepEquivalent = false);

    // Bits 0-31 the normalised value, bit 32 set while a host write is on its way to the
    // store, bits 33-63 a count of replacements.
    std::atomic<std::uint64_t> word { 0 };

    // The host's writes and the values handed over for the host.
    ParameterTraffic traffic;

    // Whether the host's value is still to be shown to the host after a value the wrapper held.
    std::atomic<bool> showHostWriteAgain { false };

    // Whether the host write in the word came after a state change that has not written
    // everything yet: it is applied once that has.
    bool isHostWriteAfterUnfinishedState (std::uint64_t w) const noexcept;
    std::atomic<float> shownByStore { 0.0f };
    float defaultValue = 0.0f;
    juce::String name, label;
    Category category = genericParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvDawParameter)
};

//==============================================================================
/** A discrete parameter with named steps. */
class KvDawParameterChoice  : public KvDawParameter
{
public:
    KvDawParameterChoice (KvParamsManager& manager, int index, const juce::String& name,
                          const juce::StringArray& choices, int defaultIndex, const juce::String& label = {});

    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray choices;
};

//==============================================================================
/** A two-state parameter shown as "OFF" and "ON". */
class KvDawParameterBool  : public KvDawParameterChoice
{
public:
    KvDawParameterBool (KvParamsManager& manager, int index, const juce::String& name,
                        bool defaultOn, const juce::String& label = {});

    bool isBoolean() const override;
};
