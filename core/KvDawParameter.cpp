#include "core/KvDawParameter.h"
#include <cmath>

KvDawParameter::KvDawParameter (KvParamsManager& m, int i, const juce::String& n,
                                Range r, float plainDefault, const juce::String& l)
    : juce::AudioProcessorParameter (1),
      manager (m), index (i), range (std::move (r)), name (n), label (l)
{
    defaultValue = normalisedPositionOf (plainDefault);
    value.store (defaultValue);
}

KvDawParameter::~KvDawParameter()
{
    cancelPendingUpdate();
}

float KvDawParameter::getValue() const                  { return value.load(); }
float KvDawParameter::getDefaultValue() const           { return defaultValue; }
juce::String KvDawParameter::getName (int) const        { return name; }
juce::String KvDawParameter::getLabel() const           { return label; }
juce::AudioProcessorParameter::Category KvDawParameter::getCategory() const { return category; }

// Any thread, the audio thread included: touches only the atomic and the trigger.
void KvDawParameter::setValue (float newValue)
{
    // A host that sends no number must not move the value (the stepped ranges read it as
    // their first step).
    if (std::isnan (newValue))
        return;

    const auto old = value.exchange (newValue);

    if (! (old == newValue))
        triggerAsyncUpdate();
}

void KvDawParameter::handleAsyncUpdate()
{
    const auto plain = (float) range.convertFrom0to1 ((double) value.load());
    manager.setAutomatableParam (static_cast<KvParamsManager::AutomatableParamListener*> (this), index, plain);

    // When the store refused the write (a state being applied, say), the host must not
    // keep showing a value the store does not hold: hand the stored value back to it.
    const auto stored = manager.getAutomatableParam (index);

    if (snapPlainValue (getPlainValue()) != stored)
        automatableParamChanged (index, stored);
}

void KvDawParameter::automatableParamChanged (int, float plain)
{
    const auto n = normalisedPositionOf (plain);
    value.exchange (n);
    setValue (n);   // already stored: posts no update, so nothing travels back
    sendValueChangedMessageToListeners (n);
}

void KvDawParameter::automatableParamGestureChanged (int, bool starting)
{
    if (starting)
        beginChangeGesture();
    else
        endChangeGesture();
}

float KvDawParameter::getPlainValue() const
{
    return (float) range.convertFrom0to1 ((double) value.load());
}

float KvDawParameter::snapPlainValue (float plain) const
{
    return (float) range.snapToLegalValue ((double) plain);
}

float KvDawParameter::normalisedPositionOf (float plain) const
{
    return (float) range.convertTo0to1 (range.snapToLegalValue ((double) plain));
}

juce::String KvDawParameter::getText (float normalisedValue, int) const
{
    if (textFunction)
        return textFunction (normalisedValue);

    const auto plain = range.snapToLegalValue (range.convertFrom0to1 ((double) normalisedValue));
    return juce::String ((float) plain, decimals);
}

float KvDawParameter::getValueForText (const juce::String& text) const
{
    auto t = text.trimStart();

    if (label.isNotEmpty() && t.endsWith (label))
        t = t.dropLastCharacters (label.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    t = t.retainCharacters ("0123456789.,-").replaceCharacter (',', '.');

    const auto plain = t.isEmpty() ? 0.0 : t.getDoubleValue();
    return juce::jlimit (0.0f, 1.0f, (float) range.convertTo0to1 (plain));
}

//==============================================================================
KvDawParameterChoice::KvDawParameterChoice (KvParamsManager& m, int i, const juce::String& n,
                                            const juce::StringArray& c, int defaultIndex, const juce::String& l)
    : KvDawParameter (m, i, n, Range (0.0, (double) juce::jmax (1, c.size() - 1), 1.0), (float) defaultIndex, l),
      choices (c)
{
}

int KvDawParameterChoice::getNumSteps() const   { return choices.size(); }
bool KvDawParameterChoice::isDiscrete() const   { return true; }

juce::String KvDawParameterChoice::getText (float normalisedValue, int) const
{
    const auto position = (int) range.snapToLegalValue (range.convertFrom0to1 ((double) normalisedValue));
    return choices[position];
}

float KvDawParameterChoice::getValueForText (const juce::String& text) const
{
    const auto position = choices.indexOf (text);
    return (float) range.convertTo0to1 ((double) position);
}

//==============================================================================
KvDawParameterBool::KvDawParameterBool (KvParamsManager& m, int i, const juce::String& n,
                                        bool defaultOn, const juce::String& l)
    : KvDawParameterChoice (m, i, n, { "OFF", "ON" }, defaultOn ? 1 : 0, l)
{
}

bool KvDawParameterBool::isBoolean() const      { return true; }
