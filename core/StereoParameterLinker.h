#pragma once

#include "core/KvParamsManager.h"
#include <atomic>
#include <cstdint>

/**
    In STEREO mode, repeats a change of one channel's control on the other channel's copy.
    The repeat is a message the linker posts to itself, carried out once the change that
    caused it has been handled. Value changes from the host, the unit and the auto-Q
    setters are not repeated; change gestures are, except the auto-Q setters'.

    Threads: message thread (listener calls and posted messages); armed and active are
    atomics because the store flips them around whole-setting writes.
*/
class StereoParameterLinker  : public juce::ActionListener,
                               public juce::ActionBroadcaster,
                               public KvParamsManager::AutomatableParamListener
{
public:
    StereoParameterLinker (KvParamsManager& manager, int leftIndex, int rightIndex);
    ~StereoParameterLinker() override;

    void actionListenerCallback (const juce::String& message) override;

    void automatableParamChangedBy (void* source, int index, float value) override;
    void automatableParamGestureChangedBy (void* source, int index, bool starting) override;

    /** Disarming (at the start of a whole-state write: a load, an undo, a bank) also drops
        every value repeat already posted: it would land after the write and overwrite what
        the write gave the other channel. Gesture repeats still arrive, so that each begin
        keeps its end. */
    void setArmed (bool shouldBeArmed) noexcept
    {
        if (! shouldBeArmed)
            valuesStaleUpTo.store (valuesPosted.load());

        armed.exchange (shouldBeArmed);
    }

    bool isArmed() const noexcept                   { return armed.load(); }

    void setActive (bool stereoMode, bool linkedEngage) noexcept    { active.exchange (stereoMode || linkedEngage); }
    bool isActive() const noexcept                  { return active.load(); }

    int getLeftIndex() const noexcept               { return leftIndex; }
    int getRightIndex() const noexcept              { return rightIndex; }

protected:
    void* asSource() noexcept   { return static_cast<KvParamsManager::AutomatableParamListener*> (this); }

    /** Posts the change of one side to the other side. */
    void postValueToPartner (int index, float value);

    static bool isStereoMode (float eqModeValue) noexcept;

    KvParamsManager* manager;
    const int leftIndex, rightIndex;
    std::atomic<bool> armed { true };
    std::atomic<bool> active { false };

private:
    int partnerOf (int index) const noexcept;

    /** Counts a value repeat as it arrives (in the order they were posted); false for one
        posted before the last disarming. */
    bool arrivedValueIsCurrent() noexcept;

    // Value repeats posted, the count posted when the linker was last disarmed, and the
    // count arrived (message thread only).
    std::atomic<std::uint32_t> valuesPosted { 0 }, valuesStaleUpTo { 0 };
    std::uint32_t valuesArrived = 0;

    // The repeated gesture this linker opened on each side (left, right) and has not closed.
    bool openedGesture[2] = { false, false };

    // Each side (left, right) whose gesture's begin was repeated on the other side, until its
    // end is repeated too.
    bool repeatedBegin[2] = { false, false };

    JUCE_DECLARE_NON_COPYABLE (StereoParameterLinker)
};
