#pragma once

#include "core/KvParamsManager.h"
#include <atomic>
#include <functional>

/**
    The host-visible parameter of one automatable index.

    The host sees a normalised 0..1 value, stored atomically; the store holds the plain
    value. Host writes (any thread) reach the store through one async update; store
    changes and gestures (message thread) are passed on to the host.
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

    std::atomic<float> value { 0.0f };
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
