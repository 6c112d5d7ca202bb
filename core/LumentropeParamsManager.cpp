#include "core/LumentropeParamsManager.h"
#include "core/KvDawParameter.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "core/constants/CommandIds.h"

namespace
{
    constexpr int eqModeIndex       = (int) AutomatableParamId::EQ_MODE;
    constexpr int engageLeftIndex   = (int) AutomatableParamId::ENGAGE_L;
    constexpr int engageRightIndex  = (int) AutomatableParamId::ENGAGE_R;
    constexpr int snapshotIndex     = (int) AutomatableParamId::SNAPSHOT;

    int nearestInt (double v)   { return (int) std::nearbyint (v); }   // halves to even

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
    }

    for (int index = 0; index < numNonAutomatableParams; ++index)
    {
        addNonAutomatableParameter (nonAutomatableDefaultFor (index));
        threadBarriers.add (new ThreadBarierNonAutomatableParameter (*this, index));
    }
}

LumentropeParamsManager::~LumentropeParamsManager()
{
    for (int i = threadBarriers.size(); --i >= 0;)
        threadBarriers.remove (i);

    cancelPendingUpdate();
}

//==============================================================================
bool LumentropeParamsManager::isHostParameterOf (void* source, int index) const
{
    auto* daw = dynamic_cast<KvDawParameter*> (getHostParameter (index));
    return daw != nullptr && source == static_cast<void*> (static_cast<AutomatableParamListener*> (daw));
}

void LumentropeParamsManager::setAutomatableParam (void* source, int index, float value)
{
    if (! isAutomatableIndex (index))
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
        else if (oldMode != 0)
            copySelectedChannelToOther();
    }

    auto& record = automatableRecord (index);
    const auto snapped = record.snapToLegalValue (value);

    if (! pending && snapped == record.value)
        return;

    if (index == snapshotIndex)
    {
        KvParamsManager::beginAutomatableGesture (nullptr, snapshotIndex);
        record.setValue (source, snapped);
        snapshotBank.setValue (snapshotIndex, snapped);
        triggerAsyncUpdate();
        return;
    }

    record.setValue (source, snapped);
    snapshotBank.setValue (index, snapped);
}

void LumentropeParamsManager::setNonAutomatableParam (NonAutomatableParamListener* source, int index, juce::var value)
{
    KvParamsManager::setNonAutomatableParam (source, index, value);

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

    for (int i = 0; i < snapshotIndex; ++i)
        setAutomatableParam (nullptr, i, snapshotBank.getBankValue (i, bank));

    loadPending.exchange (false);
    KvParamsManager::endAutomatableGesture (nullptr, snapshotIndex);
    presetLoading = false;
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

    return false;
}

void LumentropeParamsManager::paste (bool toAllBanks)
{
    if (! snapshotBank.isClipboardValid())
        return;

    for (int i = 0; i < snapshotIndex; ++i)
    {
        const auto v = snapshotBank.getClipboardValue (i);

        if (toAllBanks)
            snapshotBank.setValueInAllBanks (i, v);

        beginAutomatableGesture (nullptr, i);
        setAutomatableParam (nullptr, i, v);
        endAutomatableGesture (nullptr, i);
    }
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
