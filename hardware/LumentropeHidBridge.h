#pragma once

#include "core/ThreadBarierNonAutomatableParameter.h"
#include "hardware/HidAutomatableParameter.h"
#include "hardware/HidDevice.h"
#include "hardware/HidNonAutomatableParameter.h"
#include "hardware/HidReport.h"
#include "hardware/HidReportLayout.h"
#include "hardware/HidValueConverters.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class LumentropePluginInstance;
class LumentropeParamsManager;

/**
    Binds one plug-in instance to one unit. It owns a mirror of every automatable parameter
    and of the unit-backed non-automatable values, turns every report the unit sends into
    mirror updates, and answers with at most one report that carries the plug-in's pending
    changes.

    A link state machine decides, report by report, whether the bridge is learning the unit's
    settings (handshake), pushing the plug-in's whole state (after attaching, a preset load or
    a reset), restoring what the unit held when the plug-in attached (revert), or keeping both
    sides in step (running).

    Threads: reportReceived and connectionChanged(true) on the HID thread; construction,
    destruction and the three state setters on the message thread; connectionChanged(false)
    on either. The link state and the revert step are atomics; the reports it keeps are
    touched only inside reportReceived.
*/
class LumentropeHidBridge  : public HidDevice::Listener
{
public:
    enum LinkState
    {
        waitStatus = 0,
        waitMemory = 1,
        waitStatusReply = 3,
        waitMemoryPush = 4,
        running = 5,
        held = 6,
        pushWaitStatus = 7,
        pushWaitMemory = 8,
        revertWaitStatus = 9,
        revertWaitMemory = 10
    };

    enum RevertStep
    {
        idle = 0,
        requested = 1,
        statusSent = 2,
        statusDone = 3,
        memorySent = 4
    };

    static constexpr int numLevelMirrors = HidReportLayout::numLevelWords;

    LumentropeHidBridge (LumentropePluginInstance& owner, LumentropeParamsManager& params);
    ~LumentropeHidBridge() override;

    //==============================================================================
    void reportReceived (const juce::uint8* data, int size, juce::uint8** reply, int* replySize) override;
    void connectionChanged (bool connected) override;

    /** Holds the link before a whole-state change. */
    void beginStateChange();

    /** Pushes the whole state to the unit after such a change. */
    void sendStateToHardware();

    /** Restores the settings the unit held when the plug-in attached, on both sides. Does
        nothing until the unit's own reports have been seen. */
    void revertHardwareSettings();

    /** Writes every pending memory value into the report; with a memory (0 A, 1 B), only
        values for that memory, the report being an answer to its report. */
    bool writePendingMemoryChanges (juce::uint8* report, int memory = HidMirrorState::anyMemory);
    bool writePendingStatusChanges (juce::uint8* report);

    /** Hands a memory report's fields to their mirrors, as values of the memory its kind names. */
    void applyMemoryReport (const juce::uint8* report);
    void applyStatusReport (const juce::uint8* report);

    //==============================================================================
    static HidValueConverters::AutomatableToHardware makeAutomatableToHardware (int index);
    static HidValueConverters::AutomatableFromHardware makeAutomatableFromHardware (int index);
    static HidValueConverters::ReportWriter makeAutomatableWriter (int index);
    static HidValueConverters::NonAutomatableToHardware makeNonAutomatableToHardware (int naIndex);
    static HidValueConverters::NonAutomatableFromHardware makeNonAutomatableFromHardware (int naIndex);
    static HidValueConverters::ReportWriter makeNonAutomatableWriter (int naIndex);

    std::unique_ptr<HidNonAutomatableParameter> makeNonAutomatableMirror (int naIndex,
                                                                         HidValueConverters::NonAutomatableFromHardware fromHardware,
                                                                         HidValueConverters::NonAutomatableToHardware toHardware,
                                                                         HidValueConverters::ReportWriter writer);

    //==============================================================================
    LinkState getLinkState() const noexcept     { return (LinkState) linkState.load(); }
    RevertStep getRevertStep() const noexcept   { return (RevertStep) revertStep.load(); }

    /** The unit's own status and memory reports have both been seen since attaching. */
    bool hasUnitReports() const noexcept        { return unitReportsSaved.load(); }

    HidAutomatableParameter* getAutomatableMirror (int index) const;

    /** The mirror of a non-automatable index (the seven settings and the level readings), or null. */
    HidNonAutomatableParameter* getNonAutomatableMirror (int naIndex) const;

    /** What a bridge that lost its unit leaves to the next one: the writes made for a memory
        the store does not show that the memory has not taken yet (A and B of each automatable
        index, and of SELECTED CHANNEL), and which memory's own value the store shows for each
        (HidMirrorState::memoryOfValueShown). */
    struct HeldWrites
    {
        using PerMemory = std::array<HidMirrorState::HeldWrite, 2>;

        std::vector<PerMemory> automatable;
        PerMemory selectedChannel;
        std::vector<int> automatableShown;
        int selectedChannelShown = HidMirrorState::anyMemory;
    };

    /** The serial number of the unit this bridge is lent, or 0: what it holds for a memory
        is that unit's. Message thread, set before it is attached. */
    void setUnitSerialNumber (juce::int64 serialNumber) noexcept   { unitSerialNumber = serialNumber; }
    juce::int64 getUnitSerialNumber() const noexcept                { return unitSerialNumber; }

    /** What this bridge's mirrors leave to the next bridge. Message thread, once the bridge
        has been detached from its unit. */
    HeldWrites getHeldWrites() const;

    /** Takes over what the bridge of an earlier attachment left: each write goes out once
        its memory plays, and a value the store shows of one memory is not pushed into the
        other. Message thread, before the bridge is attached. */
    void holdWrites (const HeldWrites& writes);

    /** No mirror has a value waiting to be written or awaiting the unit's echo, for either memory. */
    bool isSettled() const;

    /** Nothing waits to be written into that memory (0 A, 1 B) or the status report, and no
        write awaits an echo from them; a write held for the other memory may still wait. */
    bool isSettledIn (int memory) const;

private:
    int activeMemoryKind (int memoryBit) const noexcept;
    int activeMemoryKindNow() const noexcept;

    /** The memory the plug-in holds active (0 A, 1 B) as HARDWARE AB's mirror holds it, for
        tying the values the store hands the memory mirrors to it; none until the first push
        and during a whole-state change, whose values go into the memory pushed into; any
        thread. */
    int memoryHeldActive() const noexcept;

    /** The memory (0 A, 1 B) that a memory report of that kind describes. */
    static int memoryOfKind (int kind) noexcept;

    /** A whole state pushed into that memory (HID thread), in answer to that report of it:
        the store shows it, and the values set for no memory in particular are for it. */
    void enterMemory (int memory, const juce::uint8* report) noexcept;

    /** The memory the unit had active in the status report kept at attaching (HID thread). */
    int savedMemoryKind() const noexcept;
    bool moveState (int from, LinkState to) noexcept;
    void saveUnitReportsIfMissing (const HidReport& incoming);
    void keepUnitStatus (const HidReport& status);
    void keepUnitMemory (const HidReport& memory);
    static void answer (const HidReport& report, int kind, juce::uint8** reply, int* replySize) noexcept;
    HidNonAutomatableParameter& setting (int naIndex) const;

    LumentropePluginInstance& owner;
    LumentropeParamsManager& params;
    std::vector<std::unique_ptr<HidAutomatableParameter>> automatableMirrors;
    std::unique_ptr<ThreadBarierNonAutomatableParameter> isConnectedBarrier;
    std::vector<std::unique_ptr<HidNonAutomatableParameter>> settingMirrors;
    std::vector<std::unique_ptr<HidNonAutomatableParameter>> levelMirrors;

    // HARDWARE AB's mirror once it holds the store's value; read by the memory mirrors on
    // whichever thread sets their parameters.
    std::atomic<const HidNonAutomatableParameter*> memorySetting { nullptr };
    std::atomic<int> linkState { waitStatus };

    // From construction (or a whole-state change) until the push: values set meanwhile are
    // the state pushed, whichever memory it goes into.
    std::atomic<bool> wholeStateUnderWay { true };
    HidReport savedStatus, savedMemory, lastAppliedMemory;
    std::atomic<int> revertStep { idle };

    // When the HID thread last applied a report of the active memory (wall-clock ms): the
    // memory mirrors' host gestures wait for it to pass their due time.
    std::atomic<juce::int64> memoryReportReadMs { 0 };

    // HID thread: which of the unit's own reports have been kept since attaching.
    bool statusSaved = false;
    bool memorySaved = false;
    std::atomic<bool> unitReportsSaved { false };

    juce::int64 unitSerialNumber = 0;

    JUCE_DECLARE_NON_COPYABLE (LumentropeHidBridge)
};
