#include "core/LumentropeParamsManager.h"
#include "core/AutoQSetter.h"
#include "core/EngageParameterLinker.h"
#include "core/KvDawParameter.h"
#include "core/ParameterSource.h"
#include "core/ParameterTables.h"
#include "core/PresetFileLoader.h"
#include "core/ValueRanges.h"
#include "core/constants/CommandIds.h"
#include <algorithm>

namespace
{
    constexpr int eqModeIndex       = (int) AutomatableParamId::EQ_MODE;
    constexpr int engageLeftIndex   = (int) AutomatableParamId::ENGAGE_L;
    constexpr int engageRightIndex  = (int) AutomatableParamId::ENGAGE_R;
    constexpr int snapshotIndex     = (int) AutomatableParamId::SNAPSHOT;

    int nearestInt (double v)   { return (int) std::nearbyint (v); }   // halves to even

    // (gain, bandwidth, AUTO Q) of each band, left channel first.
    constexpr int autoQBands[8][3] =
    {
        { 19, 21, 70 }, { 27, 29, 75 }, { 35, 37, 78 }, { 43, 45, 81 },
        { 20, 22, 71 }, { 28, 30, 76 }, { 36, 38, 79 }, { 44, 46, 82 }
    };

    // The store itself may be written from here: the message thread, a thread holding its
    // lock, or a process without a message loop.
    bool mayWriteStore()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm == nullptr || mm->currentThreadHasLockedMessageManager();
    }

    juce::AudioProcessorParameter* createHostParameter (LumentropeParamsManager& store, int index)
    {
        const auto name = automatableParamName (index);
        const auto defaultIndex = nearestInt (defaultValueFor (index));

        switch (parameterKindFor (index))
        {
            case ParameterKind::Choice:
                return new KvDawParameterChoice (store, index, name, choiceTextsFor (index), defaultIndex);

            case ParameterKind::Switch:
                return new KvDawParameterBool (store, index, name, defaultIndex != 0);

            case ParameterKind::Continuous:
            default:
            {
                auto* p = new KvDawParameter (store, index, name, parameterRangeFor (index, false), defaultValueFor (index));
                p->textFunction = hostParameterTextFunctionFor (store, index);
                return p;
            }
        }
    }
}

const std::array<int, 40> LumentropeParamsManager::leftIndices
{
    1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39,
    41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63, 65, 67, 70, 72, 75, 78, 81, 83
};

const std::array<int, 40> LumentropeParamsManager::rightIndices
{
    2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40,
    42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 71, 73, 76, 79, 82, 84
};

//==============================================================================
LumentropeParamsManager::LumentropeParamsManager (LumentropePluginInstance* inst)
    : KvParamsManager (nullptr),   // the processor base does not exist yet; it registers itself
      instance (inst)
{
    for (int index = 0; index < numAutomatableParams; ++index)
    {
        addAutomatableParameter (createHostParameter (*this, index));
        snapshotBank.setValueInAllBanks (index, defaultValueFor (index));
        undoManager.automatableParamChanged (index, defaultValueFor (index));
        addAutomatableListener (&undoManager, index, true);
    }

    for (int index = 0; index < numNonAutomatableParams; ++index)
    {
        addNonAutomatableParameter (nonAutomatableDefaultFor (index));
        threadBarriers.add (new ThreadBarierNonAutomatableParameter (*this, index));
    }

    for (size_t j = 0; j < leftIndices.size(); ++j)
    {
        if (leftIndices[j] == engageLeftIndex)
            linkers.add (new EngageParameterLinker (*this, engageLeftIndex, engageRightIndex));
        else
            linkers.add (new StereoParameterLinker (*this, leftIndices[j], rightIndices[j]));
    }

    for (const auto& band : autoQBands)
        autoQSetters.add (new AutoQSetter (*this, band[0], band[1], band[2]));

    undoManager.setFollowers ([this] (void* source) { return isRepeaterSource (source); });

    publishState();
}

LumentropeParamsManager::~LumentropeParamsManager()
{
    pendingLoadApplier.cancelPendingUpdate();
    statePublisher.cancelPendingUpdate();

    for (int index = 0; index < numAutomatableParams; ++index)
        removeAutomatableListener (&undoManager, index);

    for (int i = autoQSetters.size(); --i >= 0;)
        autoQSetters.remove (i);

    for (int i = linkers.size(); --i >= 0;)
        linkers.remove (i);

    for (int i = threadBarriers.size(); --i >= 0;)
        threadBarriers.remove (i);

    cancelPendingUpdate();
}

KvParamsManager::AutomatableParamListener* LumentropeParamsManager::findAutomatableListener (const void* address, int index) const
{
    if (address == nullptr || ! isAutomatableIndex (index))
        return nullptr;

    for (auto* listener : const_cast<LumentropeParamsManager*> (this)->automatableRecord (index).listeners)
        if (static_cast<const void*> (listener) == address)
            return listener;

    return nullptr;
}

void LumentropeParamsManager::setLinkersArmed (bool armed)
{
    for (auto* linker : linkers)
        linker->setArmed (armed);

    for (auto* setter : autoQSetters)
        setter->setArmed (armed);
}

//==============================================================================
bool LumentropeParamsManager::isHostParameterOf (void* source, int index) const
{
    auto* daw = dynamic_cast<KvDawParameter*> (getHostParameter (index));
    return daw != nullptr && source == static_cast<void*> (static_cast<AutomatableParamListener*> (daw));
}

void LumentropeParamsManager::setAutomatableParam (void* source, int index, float value)
{
    // Not a number is no value: the choice and switch ranges would pass it on to every
    // listener and the unit.
    if (! isAutomatableIndex (index) || std::isnan (value))
        return;

    const bool pending = loadPending.load();

    // A host write that arrives while a loaded state waits to be applied would undo the load.
    if (pending && isHostParameterOf (source, index))
        return;

    if (index == eqModeIndex)
    {
        const auto newMode = nearestInt (value);
        const auto oldMode = nearestInt (getAutomatableParam (eqModeIndex));

        if (newMode != 0)
            selectedChannel = (int) getNonAutomatableParam ((int) NonAutomatableParamId::SELECTED_CHANNEL);
        else if (oldMode != 0 && ! applyingWholeSetting)
            copySelectedChannelToOther();
    }

    auto& record = automatableRecord (index);
    const auto snapped = record.snapToLegalValue (value);

    if (! pending && snapped == record.value)
        return;

    if (index == snapshotIndex)
    {
        // A channel's repeat still on its way was made in the bank being left.
        carryOutPostedRepeats();

        // One gesture per bank application, however many selections arrive before it runs:
        // it closes the gesture once.
        if (! snapshotGestureOpen)
        {
            snapshotGestureOpen = true;
            KvParamsManager::beginAutomatableGesture (nullptr, snapshotIndex);
        }

        if (! presetLoading)
            presetModified = true;

        record.setValue (source, snapped);
        snapshotBank.setValue (snapshotIndex, snapped);
        statePublisher.triggerAsyncUpdate();

        // From here on writes go to the newly selected bank: a host write made before the
        // switch must not land there when it arrives before the bank application.
        supersedeHostWrites (source);
        triggerAsyncUpdate();
        return;
    }

    if (! presetLoading)
        presetModified = true;

    record.setValue (source, snapped);
    snapshotBank.setValue (index, snapped);
    statePublisher.triggerAsyncUpdate();
}

// A change the user starts (the editor, the unit's knobs) comes after whatever came before it
// in the same turn: the channel repeats still on their way, a load from another thread, the
// bank application of an undo or load. Those are finished first, so that the change is not
// written over by them and the history sees it as a step of its own.
void LumentropeParamsManager::beginAutomatableGesture (void* source, int index)
{
    prepareForChangeBy (source, index);
    KvParamsManager::beginAutomatableGesture (source, index);
}

// The unit's mirror asks this before it applies a knob's value, gesture open or not: a load
// or an undo finished here reaches the mirror first, which then sends that to the unit
// instead of writing the knob's older value over it.
void LumentropeParamsManager::prepareForChangeBy (void* source, int index)
{
    if (source == nullptr || carryingOutRepeats || applyingWholeSetting || ! isAutomatableIndex (index))
        return;

    if (ParameterSource::kindOf (*this, index, source) == ParameterSource::Kind::host || isRepeaterSource (source))
        return;

    carryOutPostedRepeats();

    if (undoManager.isRestoring() || loadsBankPending || hasPendingStateLoads())
        finishEarlierStateChanges();
}

void LumentropeParamsManager::setNonAutomatableParam (NonAutomatableParamListener* source, int index, juce::var value)
{
    // A preset chosen, saved or loaded is shown as it is on disk; a whole state or an undo
    // that names it brings its own mark (showSelectedPreset).
    if (index == (int) NonAutomatableParamId::SELECTED_PRESET)
        presetModified = std::exchange (nextSelectionModified, false);

    // A channel's repeat still on its way was made for the unit memory being left, as the
    // change it repeats was.
    if (index == (int) NonAutomatableParamId::HARDWARE_AB && ! (getNonAutomatableParam (index) == value))
        carryOutPostedRepeats();

    KvParamsManager::setNonAutomatableParam (source, index, value);

    if (isSavedNonAutomatableParam (index))
        statePublisher.triggerAsyncUpdate();

    if (index == (int) NonAutomatableParamId::SELECTED_CHANNEL)
    {
        selectedChannel = (int) getNonAutomatableParam (index);
    }
    else if (index == (int) NonAutomatableParamId::LINKED_ENGAGE)
    {
        if (nearestInt (getAutomatableParam (eqModeIndex)) == 0 || ! (bool) getNonAutomatableParam (index))
            return;

        int from = -1, to = -1;

        if (selectedChannel == 0)       { from = engageLeftIndex;  to = engageRightIndex; }
        else if (selectedChannel == 1)  { from = engageRightIndex; to = engageLeftIndex; }
        else                            return;

        beginAutomatableGesture (nullptr, to);
        setAutomatableParam (nullptr, to, getAutomatableParam (from));
        endAutomatableGesture (nullptr, to);
    }
}

//==============================================================================
void LumentropeParamsManager::handleAsyncUpdate()
{
    const auto bank = snapshotBank.getCurrentBank();

    // The bank holds both channels: a repeat of one onto the other would arrive after
    // whatever comes next (a load in the same turn) and overwrite it.
    setLinkersArmed (false);
    applyingWholeSetting = true;

    for (int i = 0; i < snapshotIndex; ++i)
        setAutomatableParam (nullptr, i, snapshotBank.getBankValue (i, bank));

    applyingWholeSetting = false;

    loadPending.exchange (false);
    setLinkersArmed (true);

    if (snapshotGestureOpen)
    {
        snapshotGestureOpen = false;
        KvParamsManager::endAutomatableGesture (nullptr, snapshotIndex);
    }

    if (undoManager.isRestoring())
        undoManager.finishRestore();

    presetLoading = false;
    loadsBankPending = false;
    supersedeHostWrites();

    // Whatever the loads and restores that waited for it set has been written now.
    wholeStateChange.bankApplied();
}

//==============================================================================
bool LumentropeParamsManager::commandReceived (const KvCommand& command)
{
    if (command.name == CommandIds::copy)
    {
        snapshotBank.copyToClipboard();
        return true;
    }

    if (command.name == CommandIds::paste || command.name == CommandIds::pasteToAll)
    {
        paste (command.name == CommandIds::pasteToAll);
        return true;
    }

    if (command.name == CommandIds::undo || command.name == CommandIds::redo)
    {
        restoreHistoryEntry (command.name == CommandIds::redo);
        return true;
    }

    return false;
}

void LumentropeParamsManager::restoreHistoryEntry (bool redo)
{
    if (undoManager.isRestoring())
        return;

    carryOutPostedRepeats();

    // A load or snapshot change that came before the command is finished first: the
    // history moves from the state the user sees.
    finishEarlierStateChanges();

    const auto current = undoManager.getCurrentIndex();

    if (undoManager.isRestoring() || (redo ? current + 1 >= undoManager.getNumEntries() : current <= 0))
        return;

    auto* otherSide = redo ? undoManager.redo() : undoManager.undo();

    // Across a whole state the restore is one too: the unit takes it in one push.
    if (otherSide != nullptr)
    {
        wholeStateChange.begin();
        swapWithOtherSide (*otherSide);
    }

    const auto entryBank = juce::roundToInt ((double) undoManager.getEntryValue (snapshotIndex));

    if (juce::roundToInt ((double) getAutomatableParam (snapshotIndex)) != entryBank)
    {
        // The bank application applies the bank's own values and finishes the restore.
        setAutomatableParam (nullptr, snapshotIndex, (float) entryBank);

        if (! isUpdatePending())
            undoManager.finishRestore();

        if (otherSide != nullptr)
        {
            if (isUpdatePending())
                wholeStateChange.endWithBankApplication();
            else
                wholeStateChange.end();
        }

        return;
    }

    setLinkersArmed (false);

    for (int i = 0; i < numAutomatableParams; ++i)
    {
        const auto target = undoManager.getEntryValue (i);

        if (target == getAutomatableParam (i))
            continue;

        beginAutomatableGesture (nullptr, i);
        setAutomatableParam (nullptr, i, target);
        endAutomatableGesture (nullptr, i);
    }

    undoManager.finishRestore();
    setLinkersArmed (true);

    if (otherSide != nullptr)
        presetLoading = false;

    supersedeHostWrites();

    if (otherSide != nullptr)
        wholeStateChange.end();
}

// Crossing a whole-state load: the banks and the preset name from its other side come back
// (the values follow from the entry), and what stood here is kept for the way back. A preset
// that was unchanged on that side comes back unchanged: the restore's writes do not mark it.
void LumentropeParamsManager::swapWithOtherSide (LumentropeUndoManager::OtherSide& otherSide)
{
    snapshotBank.swapAllBanks (otherSide.banks);

    constexpr int selectedPresetIndex = (int) NonAutomatableParamId::SELECTED_PRESET;
    auto selected = getNonAutomatableParam (selectedPresetIndex);
    std::swap (selected, otherSide.selectedPreset);
    const auto restoredModified = std::exchange (otherSide.presetModified, presetModified);
    showSelectedPreset (selected, restoredModified);

    if (! restoredModified)
        presetLoading = true;

    statePublisher.triggerAsyncUpdate();
}

void LumentropeParamsManager::paste (bool toAllBanks)
{
    if (! snapshotBank.isClipboardValid())
        return;

    carryOutPostedRepeats();

    for (int i = 0; i < snapshotIndex; ++i)
    {
        const auto v = snapshotBank.getClipboardValue (i);

        if (toAllBanks)
            snapshotBank.setValueInAllBanks (i, v);

        beginAutomatableGesture (nullptr, i);
        setAutomatableParam (nullptr, i, v);
        endAutomatableGesture (nullptr, i);
    }

    statePublisher.triggerAsyncUpdate();
    supersedeHostWrites();
}

void LumentropeParamsManager::copySelectedChannelToOther()
{
    const auto* from = &leftIndices;
    const auto* to = &rightIndices;

    if (selectedChannel == 1)
        std::swap (from, to);
    else if (selectedChannel != 0)
        return;

    for (size_t j = 0; j < from->size(); ++j)
    {
        const auto target = (*to)[j];
        beginAutomatableGesture (nullptr, target);
        setAutomatableParam (nullptr, target, getAutomatableParam ((*from)[j]));
        endAutomatableGesture (nullptr, target);
    }
}

//==============================================================================
juce::ValueTree LumentropeParamsManager::createStateTree()
{
    if (mayWriteStore())
    {
        applyPendingStateLoads();
        return StateFormat::createTree (captureStateImage());
    }

    // Another thread: the message thread may be writing the store right now. What it
    // published last, with the loads still on their way laid over it, is one moment of it.
    return StateFormat::createTree (publishedImageWithPendingLoads());
}

juce::ValueTree LumentropeParamsManager::createDefaultStateTree() const
{
    return StateFormat::createTree (StateFormat::defaultImage());
}

// The store as it stands: message thread (or a thread holding its lock).
StateFormat::Image LumentropeParamsManager::captureStateImage() const
{
    StateFormat::Image image;

    for (int bank = 0; bank < StateFormat::numBanks; ++bank)
        for (int i = 0; i < StateFormat::numValues; ++i)
            image.banks[(size_t) bank][(size_t) i] = snapshotBank.getBankValue (i, bank);

    for (int k = 0; k < StateFormat::numSettings; ++k)
        if (isSavedNonAutomatableParam (k))
            image.settings[(size_t) k] = getNonAutomatableParam (k);

    image.presetChanged = presetModified;
    return image;
}

// Once per turn of the message loop that changed the state, and at once after each load
// from another thread (before the load leaves the list, so that no state taken meanwhile
// misses it). The old copy is freed outside the lock.
void LumentropeParamsManager::publishState()
{
    std::shared_ptr<const StateFormat::Image> image = std::make_shared<const StateFormat::Image> (captureStateImage());
    statePublisher.cancelPendingUpdate();

    const juce::ScopedLock lock (sharedStateLock);
    std::swap (publishedState, image);
}

StateFormat::Image LumentropeParamsManager::publishedImageWithPendingLoads() const
{
    const juce::ScopedLock lock (sharedStateLock);
    auto image = *publishedState;

    for (const auto& load : pendingLoads)
        StateFormat::overlay (image, *load);

    return image;
}

// The values the store will hold once the load has been applied: the live bank of the
// loaded image, snapped as the store snaps them.
void LumentropeParamsManager::showLoadToHost (const StateFormat::Image& loaded)
{
    const auto& live = loaded.banks[(size_t) StateFormat::truncatedBankNumber (loaded.banks[0][(size_t) snapshotIndex])];

    for (int i = 0; i < StateFormat::numValues; ++i)
        if (auto* daw = dynamic_cast<KvDawParameter*> (getHostParameter (i)))
            daw->showLoadedValue (live[(size_t) i]);
}

bool LumentropeParamsManager::areHostParametersHeld() const
{
    return heldLoads.load() > (applyingHeldLoad ? 1 : 0);
}

void LumentropeParamsManager::loadState (const void* data, int size, bool fromPresetFile)
{
    auto loaded = StateFormat::decode (data, size > 0 ? (size_t) size : 0, fromPresetFile);

    // A load that applies nothing leaves the latch alone: host automation must not be
    // dropped for the sake of a block that changed nothing.
    if (loaded->appliesAnything())
        loadPending.exchange (true);

    if (mayWriteStore())
    {
        applyPendingStateLoads();

        // A preset's block: the preset loader makes the undo step around it.
        if (fromPresetFile)
            applyLoadedState (*loaded);
        else
            applyHostState (*loaded);

        // A host may take the state back on another thread as soon as this returns (or on
        // this one, once it no longer holds the message loop's lock): it reads the published copy.
        publishState();
        return;
    }

    // Another thread: the store, its listeners and the host parameters belong to the
    // message thread, so the decoded state is applied there. The host reads the parameters
    // back as soon as this returns, so they show the loaded values already, and a host
    // write still on its way is dropped; the store holds its own values back from them
    // until the load has been applied.
    if (! loaded->appliesAnything())
        return;

    {
        const juce::ScopedLock lock (sharedStateLock);
        const auto showsBank = loaded->selectsBank;
        pendingLoads.push_back (std::move (loaded));

        if (showsBank)
        {
            heldLoads.fetch_add (1);
            showLoadToHost (publishedImageWithPendingLoads());
        }
    }

    pendingLoadApplier.triggerAsyncUpdate();
}

bool LumentropeParamsManager::hasPendingStateLoads() const
{
    const juce::ScopedLock lock (sharedStateLock);
    return ! pendingLoads.empty();
}

void LumentropeParamsManager::applyPendingStateLoads()
{
    if (applyingPendingLoads)
        return;

    const juce::ScopedValueSetter<bool> applying (applyingPendingLoads, true);

    for (;;)
    {
        StateFormat::LoadedState* next = nullptr;

        {
            const juce::ScopedLock lock (sharedStateLock);

            if (pendingLoads.empty())
                return;

            next = pendingLoads.front().get();
        }

        {
            const juce::ScopedValueSetter<bool> held (applyingHeldLoad, next->selectsBank);
            applyHostState (*next);
        }

        publishState();

        const juce::ScopedLock lock (sharedStateLock);

        // The host parameters' hold ends with the last load that showed its values; one
        // that comes meanwhile counts itself in under this lock.
        if (pendingLoads.front()->selectsBank && heldLoads.fetch_sub (1) == 1)
            for (int i = 0; i < StateFormat::numValues; ++i)
                if (auto* daw = dynamic_cast<KvDawParameter*> (getHostParameter (i)))
                    daw->loadHoldEnded();

        pendingLoads.erase (pendingLoads.begin());
    }
}

bool LumentropeParamsManager::loadLegacyV090State (const void* data, int size)
{
    auto state = std::make_unique<StateFormat::LoadedState>();

    if (data == nullptr || size <= 0 || ! StateFormat::decodeLegacyV090 (data, (size_t) size, *state))
        return false;

    applyLoadedState (*state);
    return true;
}

void LumentropeParamsManager::loadStateTree (const juce::ValueTree& tree, bool fromPresetFile)
{
    auto state = std::make_unique<StateFormat::LoadedState>();
    StateFormat::decodeTree (tree, fromPresetFile, *state);
    applyLoadedState (*state);
}

bool LumentropeParamsManager::loadStateTreeV200 (const juce::ValueTree& tree)
{
    auto state = std::make_unique<StateFormat::LoadedState>();

    if (! StateFormat::decodeTreeV200 (tree, *state))
        return false;

    applyLoadedState (*state);
    return true;
}

void LumentropeParamsManager::applyLoadedState (const StateFormat::LoadedState& state)
{
    if (! state.appliesAnything())
    {
        // Nothing to wait for: the load is over as soon as it began.
        presetLoading = false;
        return;
    }

    // Begun before anything is written: every value the state sets goes to the unit with its
    // push, into the memory the state selects, whichever memory played while it was set.
    wholeStateChange.begin();
    loadPending.exchange (true);

    // A state that tells the preset's mark brings it back: its own writes mark nothing, up to
    // its bank application (as a preset load's).
    if (state.presetChanged.has_value())
        presetLoading = true;

    if (state.selectsRightChannel)
        setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::SELECTED_CHANNEL, 1);

    for (int bank = 0; bank < StateFormat::numBanks; ++bank)
        for (int i = 0; i < StateFormat::numValues; ++i)
            if (state.written[(size_t) bank][(size_t) i])
                snapshotBank.setBankValue (i, state.banks[(size_t) bank][(size_t) i], bank);

    if (state.selectsBank)
        selectAndApplyLoadedBank();
    else if (! isUpdatePending())
        loadPending.exchange (false);

    for (const auto& setting : state.settings)
        applySavedSetting (setting);

    // Shown even when the name did not change: the mark may have.
    if (state.presetChanged.has_value())
    {
        showSelectedPreset (getNonAutomatableParam ((int) NonAutomatableParamId::SELECTED_PRESET), *state.presetChanged);

        if (! isUpdatePending())
            presetLoading = false;
    }

    statePublisher.triggerAsyncUpdate();

    if (state.selectsBank)
        supersedeHostWrites();

    if (isUpdatePending())
        wholeStateChange.endWithBankApplication();
    else
        wholeStateChange.end();
}

// Writes SELECTED PRESET (its listeners are told even when it is the same) with the mark the
// name is to show.
void LumentropeParamsManager::showSelectedPreset (const juce::var& selected, bool modified)
{
    nextSelectionModified = modified;
    setNonAutomatableParam (nullptr, (int) NonAutomatableParamId::SELECTED_PRESET, selected);
    nextSelectionModified = false;
}

void LumentropeParamsManager::selectAndApplyLoadedBank()
{
    const auto selected = StateFormat::truncatedBankNumber (snapshotBank.getBankValue (snapshotIndex, 0));
    snapshotBank.setValue (snapshotIndex, (float) selected);

    setLinkersArmed (false);

    const auto bank = snapshotBank.getCurrentBank();
    applyingWholeSetting = true;

    for (int i = 0; i < snapshotIndex; ++i)
        setAutomatableParam (nullptr, i, snapshotBank.getBankValue (i, bank));

    applyingWholeSetting = false;

    // Taken even when equal (the latch is set): opens the SNAPSHOT gesture and triggers the
    // bank application, which clears the latch and arms the linkers again.
    setAutomatableParam (nullptr, snapshotIndex, snapshotBank.getBankValue (snapshotIndex, bank));
    loadsBankPending = isUpdatePending();
}

// Written on the message thread, only when it differs; a saved serial number never
// replaces a unit that is already chosen. Differing includes the type: the framework counts
// a bool equal to any number of the same truth, which would keep a stray bool for good.
void LumentropeParamsManager::applySavedSetting (const StateFormat::Setting& setting)
{
    constexpr int serialIndex = (int) NonAutomatableParamId::CONNECTED_DEV_SN;

    if (! isSavedNonAutomatableParam (setting.index))
        return;

    if (setting.index == serialIndex && (int) getNonAutomatableParam (serialIndex) != 0)
        return;

    if (getNonAutomatableParam (setting.index).equalsWithSameType (setting.value))
        return;

    setNonAutomatableParam (nullptr, setting.index, setting.value);
}

void LumentropeParamsManager::loadPresetState (const void* data, int size)
{
    if (! mayWriteStore())
    {
        loadState (data, size, true);
        return;
    }

    // The step starts from the state the user sees, loads still on their way and channel
    // repeats included. The mark of this load survives the bank application of the one before.
    const auto opening = presetLoading;
    carryOutPostedRepeats();
    applyPendingStateLoads();
    finishPendingBankApplication (false);
    presetLoading = opening;

    applyAsOneStep ([&] { loadState (data, size, true); });
}

// A state from the host, on the message thread.
void LumentropeParamsManager::applyHostState (const StateFormat::LoadedState& state)
{
    if (! state.appliesAnything())
    {
        applyLoadedState (state);
        return;
    }

    carryOutPostedRepeats();
    finishPendingBankApplication (false);

    // The first state of a fresh instance is where its history starts: there is nothing
    // of the user's to go back to.
    const auto startsHistory = ! hostStateGiven && undoManager.getNumEntries() == 1;
    hostStateGiven = true;

    if (startsHistory)
        applyLoadedState (state);
    else
        applyAsOneStep ([&] { applyLoadedState (state); });
}

// The entry before the change keeps what it replaced besides the live values; no entry is
// made when it changed nothing.
void LumentropeParamsManager::applyAsOneStep (const std::function<void()>& change)
{
    auto replaced = std::make_unique<LumentropeUndoManager::OtherSide>();
    replaced->banks = snapshotBank.getAllBanks();
    replaced->selectedPreset = getNonAutomatableParam ((int) NonAutomatableParamId::SELECTED_PRESET);
    replaced->presetModified = presetModified;

    undoManager.beginStep();
    change();
    const auto changed = snapshotBank.getAllBanks() != replaced->banks;
    undoManager.endStep (changed, std::move (replaced));
}

// Loads from other threads still on their way, then a bank application still pending (a
// snapshot change, a restore across banks, a load): run now, in the order they came.
void LumentropeParamsManager::finishEarlierStateChanges()
{
    applyPendingStateLoads();
    finishPendingBankApplication (true);
}

// The linkers' and auto-Q setters' changes still on their way, carried out now in the setting
// they were made for. Carrying one out may post a bandwidth for a repeated gain: the setters
// come after the linkers.
void LumentropeParamsManager::carryOutPostedRepeats()
{
    if (carryingOutRepeats)
        return;

    const juce::ScopedValueSetter<bool> carrying (carryingOutRepeats, true);

    for (auto* linker : linkers)
        linker->carryOutPostedNow();

    for (auto* setter : autoQSetters)
        setter->carryOutPostedNow();
}

// A linker or an auto-Q setter, as the source it names when it writes.
bool LumentropeParamsManager::isRepeaterSource (const void* source) const
{
    const auto names = [source] (auto* repeater)
    {
        return source == static_cast<const void*> (static_cast<const AutomatableParamListener*> (repeater));
    };

    return source != nullptr
        && (std::any_of (linkers.begin(), linkers.end(), names) || std::any_of (autoQSetters.begin(), autoQSetters.end(), names));
}

// A load replaces everything the bank application of a load before it would repeat, so that
// one may stay pending: one SNAPSHOT gesture covers both.
void LumentropeParamsManager::finishPendingBankApplication (bool evenALoads)
{
    if (! isUpdatePending() || (loadsBankPending && ! evenALoads))
        return;

    cancelPendingUpdate();
    handleAsyncUpdate();
}

juce::Result LumentropeParamsManager::openPresetFile (const juce::File& file, bool warnOnFailure)
{
    auto* loader = dynamic_cast<PresetFileLoader*> (getOwner());

    if (loader == nullptr)
        return juce::Result::fail ("this store belongs to no plug-in that loads presets");

    presetLoading = true;
    const auto result = warnOnFailure ? loader->loadPresetFile (file) : loader->loadPresetFileSilently (file);

    // A load that failed never reaches the bank application, which would clear the mark.
    if (result.failed())
        presetLoading = false;

    return result;
}

//==============================================================================
void LumentropeParamsManager::resetToDefaults()
{
    carryOutPostedRepeats();

    const auto reset = [this] (int index)
    {
        beginAutomatableGesture (nullptr, index);
        setAutomatableParam (nullptr, index, defaultValueFor (index));
        endAutomatableGesture (nullptr, index);
    };

    reset (eqModeIndex);

    for (auto lock : { AutomatableParamId::EQ1_LOCK, AutomatableParamId::EQ2_LOCK,
                       AutomatableParamId::EQ3_LOCK, AutomatableParamId::EQ4_LOCK })
        reset ((int) lock);

    for (auto index : leftIndices)
        reset (index);

    for (auto index : rightIndices)
        reset (index);

    supersedeHostWrites();
}
