#include "hardware/LumentropeHidBridge.h"
#include "core/LumentropeParamsManager.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"

#include <cstring>

namespace
{
    // The unit-backed settings, in the order their mirrors are made.
    constexpr int settingIndices[] = { HARDWARE_AB, SELECTED_CHANNEL, LEVEL_METER_TYPE, LEVEL_METER_PH_TIME,
                                       CHANNEL_FOCUS, GRAPH_SCALE, LINKED_ENGAGE };

    // The settings an answer to a status report carries, in the order they are written.
    constexpr int statusSettingIndices[] = { HARDWARE_AB, LEVEL_METER_TYPE, LEVEL_METER_PH_TIME,
                                             CHANNEL_FOCUS, GRAPH_SCALE, LINKED_ENGAGE };

    // Settings whose whole byte the unit sends: whatever byte comes, the store only ever
    // receives a value of the setting's own range.
    struct UnitValueLimit
    {
        int naIndex;
        int lowest, highest;
    };

    constexpr UnitValueLimit unitValueLimits[] = { { CHANNEL_FOCUS, 0, 1 } };

    constexpr int lastWrittenAutomatable = SNAPSHOT - 1;   // SNAPSHOT has no field
    constexpr int firstLevelIndex = HidReportLayout::firstLevelIndex;
    constexpr double levelWithoutUnitDb = -120.0;
}

//==============================================================================
HidValueConverters::AutomatableToHardware LumentropeHidBridge::makeAutomatableToHardware (int index)
{
    return HidValueConverters::makeAutomatableToHardware (index);
}

HidValueConverters::AutomatableFromHardware LumentropeHidBridge::makeAutomatableFromHardware (int index)
{
    return HidValueConverters::makeAutomatableFromHardware (index);
}

HidValueConverters::ReportWriter LumentropeHidBridge::makeAutomatableWriter (int index)
{
    return HidValueConverters::makeAutomatableWriter (index);
}

HidValueConverters::NonAutomatableToHardware LumentropeHidBridge::makeNonAutomatableToHardware (int naIndex)
{
    return HidValueConverters::makeNonAutomatableToHardware (naIndex);
}

HidValueConverters::NonAutomatableFromHardware LumentropeHidBridge::makeNonAutomatableFromHardware (int naIndex)
{
    auto convert = HidValueConverters::makeNonAutomatableFromHardware (naIndex);

    for (const auto& limit : unitValueLimits)
        if (limit.naIndex == naIndex)
            return [convert, limit] (int raw) { return juce::var (juce::jlimit (limit.lowest, limit.highest, (int) convert (raw))); };

    return convert;
}

HidValueConverters::ReportWriter LumentropeHidBridge::makeNonAutomatableWriter (int naIndex)
{
    return HidValueConverters::makeNonAutomatableWriter (naIndex);
}

std::unique_ptr<HidNonAutomatableParameter> LumentropeHidBridge::makeNonAutomatableMirror (int naIndex,
                                                                                          HidValueConverters::NonAutomatableFromHardware fromHardware,
                                                                                          HidValueConverters::NonAutomatableToHardware toHardware,
                                                                                          HidValueConverters::ReportWriter writer)
{
    return std::make_unique<HidNonAutomatableParameter> (params, naIndex, std::move (fromHardware),
                                                         std::move (toHardware), std::move (writer));
}

//==============================================================================
LumentropeHidBridge::LumentropeHidBridge (LumentropePluginInstance& o, LumentropeParamsManager& p)
    : owner (o), params (p)
{
    automatableMirrors.reserve ((size_t) numAutomatableParams);

    for (int index = 0; index < numAutomatableParams; ++index)
    {
        auto mirror = std::make_unique<HidAutomatableParameter> (params, index,
                                                                 makeAutomatableFromHardware (index),
                                                                 makeAutomatableToHardware (index),
                                                                 makeAutomatableWriter (index));
        // Each value goes to the memory active when it is set: it must never reach the other.
        mirror->followMemory ([this] { return memoryHeldActive(); });
        mirror->hearReportsFrom ([this] { return memoryReportReadMs.load(); });
        params.addAutomatableListener (mirror.get(), index, true);
        mirror->setValue (params.getAutomatableParam (index));
        automatableMirrors.push_back (std::move (mirror));
    }

    isConnectedBarrier = std::make_unique<ThreadBarierNonAutomatableParameter> (params, (int) IS_CONNECTED);

    for (auto naIndex : settingIndices)
    {
        auto mirror = makeNonAutomatableMirror (naIndex, makeNonAutomatableFromHardware (naIndex),
                                                makeNonAutomatableToHardware (naIndex), makeNonAutomatableWriter (naIndex));

        if (HidReportLayout::nonAutomatableField (naIndex).report == HidReportField::Report::memory)
            mirror->followMemory ([this] { return memoryHeldActive(); });

        // The mirror already takes the store's value as pending; the initial call also makes
        // it the value held (HARDWARE AB's tells the HID thread which memory is active).
        params.addNonAutomatableListener (mirror.get(), naIndex);

        if (naIndex == HARDWARE_AB)
            memorySetting.store (mirror.get());

        settingMirrors.push_back (std::move (mirror));
    }

    for (int level = 0; level < numLevelMirrors; ++level)
    {
        const auto naIndex = firstLevelIndex + level;
        auto mirror = makeNonAutomatableMirror (naIndex, makeNonAutomatableFromHardware (naIndex),
                                                makeNonAutomatableToHardware (naIndex), makeNonAutomatableWriter (naIndex));
        params.addNonAutomatableListener (mirror.get(), naIndex);
        levelMirrors.push_back (std::move (mirror));
    }
}

LumentropeHidBridge::~LumentropeHidBridge()
{
    for (int index = 0; index < (int) automatableMirrors.size(); ++index)
        params.removeAutomatableListener (automatableMirrors[(size_t) index].get(), index);

    for (auto& mirror : settingMirrors)
        params.removeNonAutomatableListener (mirror.get(), mirror->getIndex());

    for (auto& mirror : levelMirrors)
    {
        params.removeNonAutomatableListener (mirror.get(), mirror->getIndex());

        // The reconnect timer builds and drops a bridge every second while no unit can be
        // attached: a level already at "no unit" is not written again.
        const auto stored = params.getNonAutomatableParam (mirror->getIndex());

        if (! (stored.isDouble() || stored.isInt()) || (double) stored != levelWithoutUnitDb)
            params.setNonAutomatableParam (nullptr, mirror->getIndex(), juce::var (levelWithoutUnitDb));
    }

    levelMirrors.clear();
    memorySetting.store (nullptr);
    settingMirrors.clear();
    isConnectedBarrier.reset();
    automatableMirrors.clear();
}

//==============================================================================
HidAutomatableParameter* LumentropeHidBridge::getAutomatableMirror (int index) const
{
    return juce::isPositiveAndBelow (index, (int) automatableMirrors.size()) ? automatableMirrors[(size_t) index].get()
                                                                             : nullptr;
}

HidNonAutomatableParameter* LumentropeHidBridge::getNonAutomatableMirror (int naIndex) const
{
    for (auto& mirror : settingMirrors)
        if (mirror->getIndex() == naIndex)
            return mirror.get();

    const auto level = naIndex - firstLevelIndex;
    return juce::isPositiveAndBelow (level, (int) levelMirrors.size()) ? levelMirrors[(size_t) level].get() : nullptr;
}

HidNonAutomatableParameter& LumentropeHidBridge::setting (int naIndex) const
{
    auto* mirror = getNonAutomatableMirror (naIndex);
    jassert (mirror != nullptr);
    return *mirror;
}

bool LumentropeHidBridge::isSettled() const
{
    for (auto& mirror : automatableMirrors)
        if (! mirror->isSettled())
            return false;

    for (auto& mirror : settingMirrors)
        if (! mirror->isSettled())
            return false;

    return true;
}

//==============================================================================
LumentropeHidBridge::HeldWrites LumentropeHidBridge::getHeldWrites() const
{
    HeldWrites writes;

    const auto heldBy = [] (const HidMirrorState& state) -> HeldWrites::PerMemory
    {
        return { state.heldFor (0), state.heldFor (1) };
    };

    for (int index = 0; index <= lastWrittenAutomatable; ++index)
    {
        const auto& state = automatableMirrors[(size_t) index]->getRawState();
        writes.automatable.push_back (heldBy (state));
        writes.automatableShown.push_back (state.memoryOfValueShown());
    }

    const auto& selected = setting (SELECTED_CHANNEL).getRawState();
    writes.selectedChannel = heldBy (selected);
    writes.selectedChannelShown = selected.memoryOfValueShown();
    return writes;
}

void LumentropeHidBridge::holdWrites (const HeldWrites& writes)
{
    for (int memory = 0; memory < 2; ++memory)
    {
        for (size_t index = 0; index < writes.automatable.size() && index < automatableMirrors.size(); ++index)
            automatableMirrors[index]->holdFor (memory, writes.automatable[index][(size_t) memory]);

        setting (SELECTED_CHANNEL).holdFor (memory, writes.selectedChannel[(size_t) memory]);
    }

    for (size_t index = 0; index < writes.automatableShown.size() && index < automatableMirrors.size(); ++index)
        automatableMirrors[index]->firstValueIsOf (writes.automatableShown[index]);

    setting (SELECTED_CHANNEL).firstValueIsOf (writes.selectedChannelShown);
}

//==============================================================================
void LumentropeHidBridge::connectionChanged (bool connected)
{
    isConnectedBarrier->setValue (juce::var (connected));

    if (connected)
        return;

    // What is set while no unit is attached goes with the push after attaching.
    wholeStateUnderWay.exchange (true);
    linkState.exchange (waitStatus);
    owner.hardwareDisconnected();
}

void LumentropeHidBridge::beginStateChange()
{
    // The values the change sets go into the memory the push goes into, which the new
    // state may select. What was pending before stays so, for its own memory: only the HID
    // thread takes a value for writing, and the push carries whatever is pending for the
    // memory it goes into.
    wholeStateUnderWay.exchange (true);
    linkState.exchange (held);
}

void LumentropeHidBridge::sendStateToHardware()
{
    linkState.exchange (pushWaitStatus);
}

void LumentropeHidBridge::revertHardwareSettings()
{
    // Before the unit's own reports have been seen there is nothing to go back to; the
    // reports kept so far would be zeros.
    if (! unitReportsSaved.load())
        return;

    // Held while the step is reset, so the state machine never meets the new state with the
    // previous revert's step.
    linkState.exchange (held);
    revertStep.exchange (requested);
    linkState.exchange (revertWaitStatus);
}

//==============================================================================
bool LumentropeHidBridge::writePendingMemoryChanges (juce::uint8* report, int memory)
{
    auto wrote = false;

    for (int index = 0; index <= lastWrittenAutomatable; ++index)
        wrote = automatableMirrors[(size_t) index]->writeIfPending (report, memory) || wrote;

    return setting (SELECTED_CHANNEL).writeIfPending (report, memory) || wrote;
}

void LumentropeHidBridge::enterMemory (int memory, const juce::uint8* report) noexcept
{
    // Values set from now on are for the memory the plug-in holds active, this one.
    wholeStateUnderWay.exchange (false);

    for (int index = 0; index <= lastWrittenAutomatable; ++index)
        automatableMirrors[(size_t) index]->enterMemory (memory, HidReportLayout::readField (report, HidReportLayout::automatableField (index)));

    setting (SELECTED_CHANNEL).enterMemory (memory, HidReportLayout::readField (report, HidReportLayout::nonAutomatableField (SELECTED_CHANNEL)));
}

bool LumentropeHidBridge::isSettledIn (int memory) const
{
    for (int index = 0; index <= lastWrittenAutomatable; ++index)
        if (! automatableMirrors[(size_t) index]->isSettledIn (memory))
            return false;

    for (auto& mirror : settingMirrors)
        if (! mirror->isSettledIn (HidReportLayout::nonAutomatableField (mirror->getIndex()).report == HidReportField::Report::memory
                                     ? memory : HidMirrorState::anyMemory))
            return false;

    return true;
}

bool LumentropeHidBridge::writePendingStatusChanges (juce::uint8* report)
{
    auto wrote = false;

    for (auto naIndex : statusSettingIndices)
        wrote = setting (naIndex).writeIfPending (report) || wrote;

    return wrote;
}

void LumentropeHidBridge::applyMemoryReport (const juce::uint8* report)
{
    const auto incoming = HidReport::fromBytes (report);

    if (incoming == lastAppliedMemory)
        return;

    const auto memory = memoryOfKind (incoming.getKind());

    for (const auto& ref : HidReportLayout::memoryApplyOrder())
    {
        if (ref.nonAutomatable)
            setting (ref.index).hardwareValueReceived (HidReportLayout::readField (report, HidReportLayout::nonAutomatableField (ref.index)), memory);
        else
            automatableMirrors[(size_t) ref.index]->hardwareValueReceived (HidReportLayout::readField (report, HidReportLayout::automatableField (ref.index)), memory);
    }

    lastAppliedMemory = incoming;
}

void LumentropeHidBridge::applyStatusReport (const juce::uint8* report)
{
    for (const auto& ref : HidReportLayout::statusApplyOrder())
    {
        const auto word = HidReportLayout::readLevelWord (report, ref.index);

        if (word >= 0)
            getNonAutomatableMirror (ref.index)->hardwareValueReceived (word);
        else
            setting (ref.index).hardwareValueReceived (HidReportLayout::readField (report, HidReportLayout::nonAutomatableField (ref.index)));
    }
}

//==============================================================================
int LumentropeHidBridge::activeMemoryKind (int memoryBit) const noexcept
{
    if (memoryBit == 0)    return (int) HidReportKind::memoryA;
    if (memoryBit == 1)    return (int) HidReportKind::memoryB;
    return -1;
}

int LumentropeHidBridge::activeMemoryKindNow() const noexcept
{
    return activeMemoryKind (setting (HARDWARE_AB).getHeldInteger());
}

int LumentropeHidBridge::memoryHeldActive() const noexcept
{
    if (wholeStateUnderWay.load())
        return HidMirrorState::anyMemory;

    const auto* mirror = memorySetting.load();
    const auto memoryBit = mirror != nullptr ? mirror->getHeldInteger() : -1;
    return memoryBit == 0 || memoryBit == 1 ? memoryBit : HidMirrorState::anyMemory;
}

int LumentropeHidBridge::memoryOfKind (int kind) noexcept
{
    if (kind == (int) HidReportKind::memoryA)   return 0;
    if (kind == (int) HidReportKind::memoryB)   return 1;
    return HidMirrorState::anyMemory;
}

int LumentropeHidBridge::savedMemoryKind() const noexcept
{
    return activeMemoryKind (savedStatus[HidReportLayout::hardwareAbByte] & 1);
}

bool LumentropeHidBridge::moveState (int from, LinkState to) noexcept
{
    // A setter on the message thread that got in first wins over this report's transition.
    return linkState.compare_exchange_strong (from, to);
}

void LumentropeHidBridge::answer (const HidReport& report, int kind, juce::uint8** reply, int* replySize) noexcept
{
    std::memcpy (*reply, report.data(), (size_t) HidReport::size);
    (*reply)[0] = (juce::uint8) kind;
    *replySize = HidReport::size;
}

void LumentropeHidBridge::saveUnitReportsIfMissing (const HidReport& incoming)
{
    // A load or reset that replaced the handshake still learns the unit's own reports, from
    // the first of each seen before its answers change them, so a later revert has them.
    if (! statusSaved)
    {
        if (incoming.getKind() == (int) HidReportKind::status)
            keepUnitStatus (incoming);

        return;
    }

    if (! memorySaved && incoming.getKind() == savedMemoryKind())
        keepUnitMemory (incoming);
}

void LumentropeHidBridge::keepUnitStatus (const HidReport& status)
{
    // A new status report starts the pair over: the memory to keep follows from it.
    savedStatus = status;
    statusSaved = true;
    memorySaved = false;
    unitReportsSaved.exchange (false);
}

void LumentropeHidBridge::keepUnitMemory (const HidReport& memory)
{
    savedMemory = memory;
    memorySaved = true;
    unitReportsSaved.exchange (true);
}

void LumentropeHidBridge::reportReceived (const juce::uint8* data, int size, juce::uint8** reply, int* replySize)
{
    // Only whole reports: every state reads all 64 bytes, and an answer is never longer than
    // the report it answers, which the lent reply buffer always holds.
    if (data == nullptr || size < HidReport::size || reply == nullptr || *reply == nullptr || replySize == nullptr)
        return;

    const auto incoming = HidReport::fromBytes (data);
    const auto kind = incoming.getKind();
    const auto isStatus = kind == (int) HidReportKind::status;
    const auto state = linkState.load();

    switch (state)
    {
        case waitStatus:
            if (isStatus)
            {
                keepUnitStatus (incoming);
                moveState (state, waitMemory);
            }
            break;

        case waitMemory:
            if (kind == savedMemoryKind())
            {
                keepUnitMemory (incoming);
                moveState (state, waitStatusReply);
            }
            break;

        case waitStatusReply:
            if (isStatus)
            {
                auto echo = incoming;
                writePendingStatusChanges (echo.data());
                answer (echo, (int) HidReportKind::status, reply, replySize);
                moveState (state, waitMemoryPush);
            }
            break;

        case waitMemoryPush:
            // Into the memory the plug-in's state selects, which the status answer has just
            // made active on the unit: its values are that memory's. (Pushed into memory A
            // while B is selected, they would be overwritten in the store by B's old values
            // as soon as the link runs, and a unit that sends only its active memory would
            // never be answered.)
            if (kind == activeMemoryKindNow())
            {
                HidReport push;
                enterMemory (memoryOfKind (kind), data);
                writePendingMemoryChanges (push.data(), memoryOfKind (kind));
                answer (push, kind, reply, replySize);
                moveState (state, running);
            }
            break;

        case running:
            if (isStatus)
            {
                applyStatusReport (data);
                auto echo = incoming;

                if (writePendingStatusChanges (echo.data()))
                    answer (echo, kind, reply, replySize);
            }
            else if (kind == activeMemoryKindNow())
            {
                applyMemoryReport (data);
                memoryReportReadMs.store (juce::Time::currentTimeMillis());
                auto echo = incoming;

                if (writePendingMemoryChanges (echo.data(), memoryOfKind (kind)))
                    answer (echo, kind, reply, replySize);
            }
            break;

        case held:
            saveUnitReportsIfMissing (incoming);
            break;

        case pushWaitStatus:
            saveUnitReportsIfMissing (incoming);

            if (isStatus)
            {
                auto echo = incoming;
                writePendingStatusChanges (echo.data());
                answer (echo, kind, reply, replySize);
                moveState (state, pushWaitMemory);
            }
            break;

        case pushWaitMemory:
            saveUnitReportsIfMissing (incoming);

            if (kind == activeMemoryKindNow())
            {
                // The loaded state goes into the memory it selects, whichever was active when
                // each of its values was set.
                auto echo = incoming;
                enterMemory (memoryOfKind (kind), data);

                if (writePendingMemoryChanges (echo.data(), memoryOfKind (kind)))
                    answer (echo, kind, reply, replySize);

                moveState (state, running);
            }
            break;

        case revertWaitStatus:
        case revertWaitMemory:
            if (! (statusSaved && memorySaved))
            {
                // Nothing of the unit's own to go back to: learn it again instead.
                moveState (state, waitStatus);
                break;
            }

            if (state == revertWaitStatus && isStatus)
            {
                auto step = revertStep.load();

                if (step == requested)
                {
                    applyStatusReport (savedStatus.data());
                    answer (savedStatus, kind, reply, replySize);
                    revertStep.compare_exchange_strong (step, statusSent);
                }
                else
                {
                    revertStep.compare_exchange_strong (step, statusDone);
                    moveState (state, revertWaitMemory);
                }
            }
            else if (state == revertWaitMemory && kind == savedMemoryKind())
            {
                auto step = revertStep.load();

                if (step == statusDone)
                {
                    applyMemoryReport (savedMemory.data());
                    answer (savedMemory, kind, reply, replySize);
                    revertStep.compare_exchange_strong (step, memorySent);
                }
                else
                {
                    revertStep.compare_exchange_strong (step, idle);
                    moveState (state, running);
                }
            }
            break;

        default:
            break;
    }
}
