/*
 * Repeats a change of one ENGAGE parameter on its partner while the link is active. The EQ mode
 * and the linked-engage switch decide that together, so a change of either passes both to
 * setActive.
 */
#include "core/EngageParameterLinker.h"
#include "core/ParameterSource.h"
#include "core/ParameterTables.h"

namespace
{
    constexpr int linkedEngageIndex = (int) NonAutomatableParamId::LINKED_ENGAGE;
    constexpr int eqModeIndex = (int) AutomatableParamId::EQ_MODE;
}

EngageParameterLinker::EngageParameterLinker (KvParamsManager& m, int left, int right)
    : StereoParameterLinker (m, left, right)
{
    manager->addNonAutomatableListener (this, linkedEngageIndex, false);
}

EngageParameterLinker::~EngageParameterLinker()
{
    manager->removeNonAutomatableListener (this, linkedEngageIndex);
}

void EngageParameterLinker::automatableParamChangedBy (void* source, int index, float value)
{
    // Comes before the armed check, so a mode change reaches setActive even while disarmed.
    if (index == eqModeIndex)
    {
        setActive (isStereoMode (value), (bool) manager->getNonAutomatableParam (linkedEngageIndex));
        return;
    }

    // A write with this linker as its source is its own repeat; passing it on would send it back.
    if (! armed.load() || ! active.load() || source == asSource()
         || ParameterSource::kindOf (*manager, index, source) == ParameterSource::Kind::host)
        return;

    postValueToPartner (index, value);
}

void EngageParameterLinker::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == linkedEngageIndex)
        setActive (isStereoMode (manager->getAutomatableParam (eqModeIndex)), (bool) value);
}
