#pragma once

#include "core/KvParamsManager.h"
#include "core/CommandManager.h"
#include "core/LumentropeUndoManager.h"
#include "core/SnapshotBank.h"
#include "core/StateFormat.h"
#include "core/ThreadBarierNonAutomatableParameter.h"
#include "core/WholeStateChange.h"
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class LumentropePluginInstance;
class StereoParameterLinker;
class AutoQSetter;

/**
    The product's parameter store: the 86 automatable and 57 non-automatable values with
    the product's rules on top. Every automatable write is snapped to the unit's steps,
    writes that change nothing are dropped, host writes are held back while a loaded state
    waits to be applied, and the two channels are kept consistent when the channel mode
    returns to stereo or engage linking is switched on.

    Threads: message thread, except the state calls: createStateTree and loadState may
    come on any thread the host uses. A load decodes its block on the caller's thread and
    applies it on the message thread; until then the host parameters already show the
    values it loads. A state taken on another thread reads the copy of the state that the
    message thread publishes after its changes, with the loads still on their way laid
    over it. Those calls touch nothing else but the latch and atomics of the host
    parameters, and the one lock they share with the message thread is never held while
    anything else is called, so they cannot deadlock against a host holding locks of its own.
*/
class LumentropeParamsManager  : public KvParamsManager,
                                 public juce::AsyncUpdater,
                                 public CommandListener
{
public:
    explicit LumentropeParamsManager (LumentropePluginInstance* instance);
    ~LumentropeParamsManager() override;

    void setAutomatableParam (void* source, int index, float value) override;
    void beginAutomatableGesture (void* source, int index) override;
    void prepareForChangeBy (void* source, int index) override;
    void setNonAutomatableParam (NonAutomatableParamListener* source, int index, juce::var value) override;

    /** Applies the live snapshot bank after SNAPSHOT changed. */
    void handleAsyncUpdate() override;

    bool commandReceived (const KvCommand& command) override;

    /** Copies the channel that was selected when the mode left STEREO onto the other one. */
    void copySelectedChannelToOther();

    SnapshotBank& getSnapshotBank() noexcept                    { return snapshotBank; }
    const SnapshotBank& getSnapshotBank() const noexcept        { return snapshotBank; }

    /** The whole-state change under way, which every way of giving the store a whole state
        begins and the store ends once the state has been written. */
    WholeStateChange& getWholeStateChange() noexcept            { return wholeStateChange; }
    const WholeStateChange& getWholeStateChange() const noexcept { return wholeStateChange; }

    /** Hand-over of non-automatable value i from any thread (state loads). */
    ThreadBarierNonAutomatableParameter& getThreadBarrier (int index)   { return *threadBarriers.getUnchecked (index); }

    void setLoadPending (bool pending) noexcept     { loadPending.exchange (pending); }
    bool isLoadPending() const noexcept             { return loadPending.load(); }

    void setPresetLoading (bool loading) noexcept   { presetLoading = loading; }
    bool isPresetLoading() const noexcept           { return presetLoading; }

    /** Opens a preset file as the preset menu does: marks the load as a preset's and has the
        instance load the file. A file that loads nothing clears the mark and says why (to
        the user too, unless told not to).
    */
    juce::Result openPresetFile (const juce::File& file, bool warnOnFailure = true);

    int getSelectedChannel() const noexcept         { return selectedChannel; }
    LumentropePluginInstance* getInstance() const noexcept  { return instance; }

    //==============================================================================
    LumentropeUndoManager& getUndoManager() noexcept            { return undoManager; }

    int getNumLinkers() const noexcept                          { return linkers.size(); }
    StereoParameterLinker* getLinker (int position) const noexcept      { return linkers[position]; }
    int getNumAutoQSetters() const noexcept                     { return autoQSetters.size(); }
    AutoQSetter* getAutoQSetter (int position) const noexcept   { return autoQSetters[position]; }

    /** The listener of an index registered at this address, or null. */
    AutomatableParamListener* findAutomatableListener (const void* address, int index) const;

    /** Switches every linker and auto-Q setter on or off around writes of whole settings. */
    void setLinkersArmed (bool armed);

    //==============================================================================
    /** The current state: 32 snapshot banks and the saved settings. Any thread. */
    juce::ValueTree createStateTree();
    juce::ValueTree createDefaultStateTree() const;

    /** Loads a block of any of the three formats. Any thread: the block is read here and
        applied on the message thread (at once when this is the message thread).
    */
    void loadState (const void* data, int size, bool fromPresetFile);

    /** Loads a preset file's block as one undo step: undo brings back everything it
        replaced (the live values, every snapshot bank and the selected preset), redo the
        preset. Message thread; elsewhere it is a plain load.

        A state from the host (loadState with fromPresetFile false) is such a step too, once
        it is applied on the message thread, except the first one a fresh instance is given
        (a session being opened), which starts the history.

        Whole-state changes and undo or redo are applied in the order they arrive: each one
        first finishes what an earlier one left for later (loads from other threads, the
        bank application), so that none is applied over half of another.
    */
    void loadPresetState (const void* data, int size);

    /** Whether an automatable value changed since SELECTED PRESET was last written, other
        than by a preset load (the preset menu's "*"). A state from the host brings back the
        mark it was saved with; one that does not tell counts its own values as changes. */
    bool isPresetModified() const noexcept          { return presetModified; }

    /** The readers for callers that already hold a block or tree; message thread. */
    bool loadLegacyV090State (const void* data, int size);
    void loadStateTree (const juce::ValueTree& tree, bool fromPresetFile);
    bool loadStateTreeV200 (const juce::ValueTree& tree);

    /** Writes every value but SNAPSHOT back to its default, each in its own gesture. */
    void resetToDefaults();

    /** Whether a load from another thread still waits for the message thread. */
    bool hasPendingStateLoads() const;

    bool areHostParametersHeld() const override;
    bool isWholeStateChangeUnderWay() const override            { return wholeStateChange.isUnderWay(); }

    static const std::array<int, 40> leftIndices;
    static const std::array<int, 40> rightIndices;

private:
    /** Runs one member function on the message thread after the current turn. */
    struct DeferredCall  : public juce::AsyncUpdater
    {
        DeferredCall (LumentropeParamsManager& m, void (LumentropeParamsManager::*f)()) : manager (m), function (f) {}
        ~DeferredCall() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { (manager.*function)(); }

        LumentropeParamsManager& manager;
        void (LumentropeParamsManager::*function)();
    };

    void paste (bool toAllBanks);
    bool isHostParameterOf (void* source, int index) const;
    void restoreHistoryEntry (bool redo);
    void swapWithOtherSide (LumentropeUndoManager::OtherSide& otherSide);

    void applyLoadedState (const StateFormat::LoadedState& state);
    void applyHostState (const StateFormat::LoadedState& state);
    void applyAsOneStep (const std::function<void()>& change);
    void finishEarlierStateChanges();
    void carryOutPostedRepeats();
    bool isRepeaterSource (const void* source) const;
    void finishPendingBankApplication (bool evenALoads);
    void applyPendingStateLoads();
    void selectAndApplyLoadedBank();
    void applySavedSetting (const StateFormat::Setting& setting);
    void showSelectedPreset (const juce::var& selected, bool modified);
    void publishState();
    StateFormat::Image captureStateImage() const;
    StateFormat::Image publishedImageWithPendingLoads() const;
    void showLoadToHost (const StateFormat::Image& loaded);

    LumentropePluginInstance* instance;
    WholeStateChange wholeStateChange;
    int selectedChannel = 0;
    LumentropeUndoManager undoManager { *this };
    SnapshotBank snapshotBank { *this };
    juce::OwnedArray<ThreadBarierNonAutomatableParameter> threadBarriers;
    juce::OwnedArray<StereoParameterLinker> linkers;
    juce::OwnedArray<AutoQSetter> autoQSetters;
    bool presetLoading = false;
    bool presetModified = false;
    bool nextSelectionModified = false;
    std::atomic<bool> loadPending { false };

    // A state from the host has been applied: the next one is an undo step of its own.
    bool hostStateGiven = false;

    // The SNAPSHOT gesture the store opened for a bank application still waits to be closed.
    bool snapshotGestureOpen = false;

    // The bank application waiting is a load's.
    bool loadsBankPending = false;

    // The linkers' and auto-Q setters' changes still on their way are being carried out.
    bool carryingOutRepeats = false;

    // A whole setting is being written (load, bank application): its own EQ MODE must not
    // copy the previously live channel over the setting's other channel.
    bool applyingWholeSetting = false;

    // What a state taken on another thread reads: the store as the message thread last
    // published it, and the loads decoded on other threads that wait to be applied there,
    // in order. The lock guards both and is held only to copy, add or remove.
    mutable juce::CriticalSection sharedStateLock;
    std::shared_ptr<const StateFormat::Image> publishedState;
    std::vector<std::unique_ptr<StateFormat::LoadedState>> pendingLoads;
    bool applyingPendingLoads = false;
    DeferredCall pendingLoadApplier { *this, &LumentropeParamsManager::applyPendingStateLoads };
    DeferredCall statePublisher { *this, &LumentropeParamsManager::publishState };

    // Loads on their way whose values the host parameters already show, and whether the
    // message thread is applying the last of them now.
    std::atomic<int> heldLoads { 0 };
    bool applyingHeldLoad = false;

    JUCE_DECLARE_NON_COPYABLE (LumentropeParamsManager)
};
