#pragma once

#include "core/KvParamsManager.h"
#include "core/CommandManager.h"
#include "core/SnapshotBank.h"
#include "core/ThreadBarierNonAutomatableParameter.h"
#include <atomic>

class LumentropePluginInstance;

/**
    The product's parameter store: the 86 automatable and 57 non-automatable values with
    the product's rules on top. Every automatable write is snapped to the unit's steps,
    writes that change nothing are dropped, host writes are held back while a loaded state
    waits to be applied, and the two channels are kept consistent when the channel mode
    returns to stereo or engage linking is switched on.

    Threads: message thread, except the load-pending latch and the thread barriers, which
    a state load may use on the host's thread.
*/
class LumentropeParamsManager  : public KvParamsManager,
                                 public juce::AsyncUpdater,
                                 public CommandListener
{
public:
    explicit LumentropeParamsManager (LumentropePluginInstance* instance);
    ~LumentropeParamsManager() override;

    void setAutomatableParam (void* source, int index, float value) override;
    void setNonAutomatableParam (NonAutomatableParamListener* source, int index, juce::var value) override;

    /** Applies the live snapshot bank after SNAPSHOT changed. */
    void handleAsyncUpdate() override;

    bool commandReceived (const KvCommand& command) override;

    /** Copies the channel that was selected when the mode left STEREO onto the other one. */
    void copySelectedChannelToOther();

    SnapshotBank& getSnapshotBank() noexcept                    { return snapshotBank; }
    const SnapshotBank& getSnapshotBank() const noexcept        { return snapshotBank; }

    /** Hand-over of non-automatable value i from any thread (state loads). */
    ThreadBarierNonAutomatableParameter& getThreadBarrier (int index)   { return *threadBarriers.getUnchecked (index); }

    void setLoadPending (bool pending) noexcept     { loadPending.exchange (pending); }
    bool isLoadPending() const noexcept             { return loadPending.load(); }

    void setPresetLoading (bool loading) noexcept   { presetLoading = loading; }
    bool isPresetLoading() const noexcept           { return presetLoading; }

    int getSelectedChannel() const noexcept         { return selectedChannel; }
    LumentropePluginInstance* getInstance() const noexcept  { return instance; }

    static const std::array<int, 40> leftIndices;
    static const std::array<int, 40> rightIndices;

private:
    void paste (bool toAllBanks);
    bool isHostParameterOf (void* source, int index) const;

    LumentropePluginInstance* instance;
    int selectedChannel = 0;
    SnapshotBank snapshotBank { *this };
    juce::OwnedArray<ThreadBarierNonAutomatableParameter> threadBarriers;
    bool presetLoading = false;
    std::atomic<bool> loadPending { false };

    JUCE_DECLARE_NON_COPYABLE (LumentropeParamsManager)
};
