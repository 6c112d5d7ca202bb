#pragma once

#include "core/KvParamsManager.h"
#include "core/PostedRepeats.h"
#include <atomic>

/** For each of the 251 gain steps of the unit, the bandwidth step that AUTO Q chooses. */
extern const int autoQStepForGainStep[251];

/**
    While a band's AUTO Q switch is on, a change of the band's gain sets its bandwidth
    from a fixed table. The bandwidth is written through a message the setter posts to
    itself, so the change that caused it is fully handled first (see PostedRepeats). Host and unit changes of
    the gain do not move the bandwidth; their gestures still do.

    Threads: message thread (listener calls and posted messages); armed and autoQOn are
    atomics because the store flips them around whole-setting writes.
*/
class AutoQSetter  : public PostedRepeats,
                     public KvParamsManager::AutomatableParamListener
{
public:
    AutoQSetter (KvParamsManager& manager, int gainIndex, int qIndex, int autoQIndex);
    ~AutoQSetter() override;

    void automatableParamChangedBy (void* source, int index, float value) override;
    void automatableParamGestureChangedBy (void* source, int index, bool starting) override;

    /** Disarming (around a whole-state write) also drops every bandwidth already posted: it
        would land after the write and overwrite the bandwidth the write gave. */
    void setArmed (bool shouldBeArmed) noexcept
    {
        if (! shouldBeArmed)
            dropPostedValues();

        armed.exchange (shouldBeArmed);
    }

    bool isArmed() const noexcept                   { return armed.load(); }
    bool isAutoQOn() const noexcept                 { return autoQOn.load(); }

    int getGainIndex() const noexcept               { return gainIndex; }
    int getQIndex() const noexcept                  { return qIndex; }
    int getAutoQIndex() const noexcept              { return autoQIndex; }

    /** The bandwidth (Q) that AUTO Q gives a gain in dB. */
    static float bandwidthForGain (float gainDb);

private:
    void* asSource() noexcept   { return static_cast<KvParamsManager::AutomatableParamListener*> (this); }
    void post (int type, int index, float value);
    void carryOut (const juce::String& message) override;
    bool mayCarryOut() const noexcept override      { return armed.load(); }

    KvParamsManager* manager;
    const int gainIndex, qIndex, autoQIndex;
    std::atomic<bool> armed { true };
    std::atomic<bool> autoQOn { false };
    int openQGestures = 0;      // gain gestures whose bandwidth begin was posted, not yet their end
    int openedQGestures = 0;    // bandwidth gestures carried out and not yet closed

    JUCE_DECLARE_NON_COPYABLE (AutoQSetter)
};
