#include "core/KvDawParameter.h"
#include "core/FloatBits.h"
#include "core/host/HostCallRouter.h"
#include <cmath>

namespace
{
    constexpr std::uint64_t valueBits = 0xffffffffu;
    constexpr std::uint64_t hostWriteBit = std::uint64_t (1) << 32;
    constexpr std::uint64_t countUnit = std::uint64_t (1) << 33;

    // The audio thread writes the word: it must never take a lock.
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
}

KvDawParameter::KvDawParameter (KvParamsManager& m, int i, const juce::String& n,
                                Range r, float plainDefault, const juce::String& l)
    : juce::AudioProcessorParameter (1),
      manager (m), index (i), range (std::move (r)), name (n), label (l)
{
    defaultValue = normalisedPositionOf (plainDefault);
    word.store (makeWord (defaultValue, false, 0));
    shownByStore.store (defaultValue);
}

KvDawParameter::~KvDawParameter()
{
    cancelPendingUpdate();
}

float KvDawParameter::getValue() const                  { return valueOf (word.load()); }
float KvDawParameter::getDefaultValue() const           { return defaultValue; }
juce::String KvDawParameter::getName (int) const        { return name; }
juce::String KvDawParameter::getLabel() const           { return label; }
juce::AudioProcessorParameter::Category KvDawParameter::getCategory() const { return category; }

//==============================================================================
float KvDawParameter::valueOf (std::uint64_t w) noexcept
{
    return floatFromBits ((std::uint32_t) (w & valueBits));
}

bool KvDawParameter::isHostWrite (std::uint64_t w) noexcept
{
    return (w & hostWriteBit) != 0;
}

// The count wraps harmlessly: a compare-and-swap only needs the word to differ from the one
// it read, and no word lives through 2^31 replacements.
std::uint64_t KvDawParameter::makeWord (float v, bool hostWrite, std::uint64_t previous) noexcept
{
    return (((previous & ~(countUnit - 1)) + countUnit) | (hostWrite ? hostWriteBit : 0) | floatBits (v));
}

//==============================================================================
// Any thread, the audio thread included: touches only atomic words and the trigger.
void KvDawParameter::setValue (float newValue)
{
    // A host that sends no number must not move the value (the stepped ranges read it as
    // their first step).
    if (std::isnan (newValue))
        return;

    // Whether the value is taken is the traffic's to say, by the way it came: with a process
    // call, or through the controller.
    if (auto* router = manager.getHostCallRouter())
    {
        auto& calls = router->getProcessCalls();
        const auto way = calls.isCallOnThisThread() ? ParameterTraffic::Way::processCall : ParameterTraffic::Way::controller;

        if (traffic.arriving (newValue, way, calls) != ParameterTraffic::Verdict::take)
            return;
    }

    takeHostWrite (newValue);
}

void KvDawParameter::takeHostWrite (float newValue)
{
    auto old = word.load();

    do
    {
        if (valueOf (old) == newValue)
            return;
    }
    while (! word.compare_exchange_weak (old, makeWord (newValue, true, old)));

    if (manager.isWholeStateChangeUnderWay())
        traffic.tookWriteDuringStateChange();

    // Whatever the wrapper still holds for the host reaches it after this write: the host's
    // value follows it there. The traffic counted the write before this looks: the router
    // marks a value as handed over before it looks at the count, so one of the two sees the
    // other.
    if (auto* router = manager.getHostCallRouter())
        if (const auto held = traffic.valueStillInWrapper (router->getProcessCalls()); held.has_value() && ! (*held == newValue))
            showHostWriteAgain.store (true);

    triggerAsyncUpdate();
}

void KvDawParameter::processingStopped()
{
    if (auto* router = manager.getHostCallRouter())
        if (const auto held = traffic.processingStopped (router->getProcessCalls()))
            takeHostWrite (*held);
}

void KvDawParameter::handleAsyncUpdate()
{
    // Nothing on its way: the write was delivered already, or the store showed a value of
    // its own in its place (a change, a load) and so superseded it, after the write.
    const auto written = word.load();

    // Written after a state that has not written everything yet: it is applied after it
    // (the state's end looks at the host writes again).
    if (isHostWriteAfterUnfinishedState (written))
        return;

    const auto showAgain = showHostWriteAgain.exchange (false);

    if (! isHostWrite (written))
        return;

    const auto hostValue = valueOf (written);
    const auto plain = plainOf (hostValue);
    manager.setAutomatableParam (static_cast<KvParamsManager::AutomatableParamListener*> (this), index, plain);

    // When the store refused the write (a state being applied, say), the host must not
    // keep showing a value the store does not hold: hand the stored value back to it. While
    // the store holds its values back (a load decoded on another thread), the load shows
    // its own values when it is applied.
    auto shown = hostValue;
    const auto stored = manager.getAutomatableParam (index);

    if (snapPlainValue (plain) != stored && ! manager.areHostParametersHeld())
        shown = normalisedPositionOf (stored);

    // A newer host write or a value the store showed meanwhile stays as it is.
    auto expected = written;

    if (word.compare_exchange_strong (expected, makeWord (shown, false, written)))
    {
        if (shown != hostValue)
        {
            shownByStore.store (shown);
            announceToHost (shown);
        }
        else if (showAgain)
        {
            // What the wrapper held may reach the host after its write: the host's value
            // follows it there. Every host is told, whether it takes the plug-in's values as
            // its own or passes them back: nothing the plug-in meets tells the two apart for
            // sure (a host write of a value equal to the plug-in's reaches it as nothing at
            // all), and a host taken for one that passes values back would end on the older
            // value for good. The repeat is recorded as handed over like any value, so a host
            // that passes it back has its copy told apart.
            announceToHost (shown);
        }
    }
    else if (showAgain && isHostWrite (expected))
    {
        showHostWriteAgain.store (true);
    }
}

bool KvDawParameter::showStoreValue (float normalised, float& previous, bool keepEquivalent)
{
    auto old = word.load();

    // Asked again on every attempt: a load on another thread may start holding the values
    // between two attempts, and its word must stay.
    do
    {
        previous = valueOf (old);

        if (manager.areHostParametersHeld())
            return false;

        // A state given before the host's write being written: the write is applied after it.
        if (isHostWriteAfterUnfinishedState (old))
        {
            triggerAsyncUpdate();
            return false;
        }

        if (keepEquivalent && ! isHostWrite (old) && snapPlainValue (plainOf (previous)) == snapPlainValue (plainOf (normalised)))
            return false;
    }
    while (! word.compare_exchange_weak (old, makeWord (normalised, false, old)));

    shownByStore.store (normalised);
    return true;
}

void KvDawParameter::automatableParamChanged (int, float plain)
{
    const auto n = normalisedPositionOf (plain);
    float previous;

    // A value held from the controller came before this one.
    traffic.dropHeld();

    // The host has the value already when it is the one shown (a whole state applied again
    // in its bank application, a load the host read back when its call returned): telling it
    // again would count as a change made after the state, after a preset's, say. Unless an
    // older value handed over may still reach it: the wrapper drops what is told inside the
    // host's state call, and the older value would come back after the state.
    if (showStoreValue (n, previous) && (! (previous == n) || otherValueMayBeOnItsWay (n)))
        announceToHost (n);
}

void KvDawParameter::supersedeHostWrite()
{
    // A value held from the controller came before the change, too.
    traffic.dropHeld();

    const auto n = normalisedPositionOf (manager.getAutomatableParam (index));
    float previous;

    if (showStoreValue (n, previous, true) && (! (previous == n) || otherValueMayBeOnItsWay (n)))
        announceToHost (n);
}

bool KvDawParameter::isHostWriteAfterUnfinishedState (std::uint64_t w) const noexcept
{
    return isHostWrite (w) && traffic.isWriteAfterUnfinishedState (manager.areHostParametersHeld(), manager.isWholeStateChangeUnderWay());
}

void KvDawParameter::showLoadedValue (float plain)
{
    const auto n = normalisedPositionOf (plain);
    traffic.loadShown();
    traffic.dropHeld();
    auto old = word.load();

    while (! word.compare_exchange_weak (old, makeWord (n, false, old)))
    {
    }

    shownByStore.store (n);
}

void KvDawParameter::loadHoldEnded()
{
    traffic.loadHoldEnded (isHostWrite (word.load()));
}

bool KvDawParameter::isHostWriteOnItsWay() const noexcept
{
    return isHostWrite (word.load());
}

void KvDawParameter::automatableParamGestureChanged (int, bool starting)
{
    if (auto* router = manager.getHostCallRouter())
        router->gestureChanged (*this, starting);
    else if (starting)
        beginChangeGesture();
    else
        endChangeGesture();
}

void KvDawParameter::announceToHost (float normalised)
{
    if (auto* router = manager.getHostCallRouter())
        router->valueChanged (*this, normalised, &traffic);
    else
        sendValueChangedMessageToListeners (normalised);
}

bool KvDawParameter::otherValueMayBeOnItsWay (float normalised) const noexcept
{
    auto* router = manager.getHostCallRouter();

    if (router == nullptr)
        return false;

    const auto held = traffic.valueStillInWrapper (router->getProcessCalls());
    return held.has_value() && ! (*held == normalised);
}

float KvDawParameter::getPlainValue() const
{
    return plainOf (getValue());
}

float KvDawParameter::plainOf (float normalised) const
{
    return (float) range.convertFrom0to1 ((double) normalised);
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
