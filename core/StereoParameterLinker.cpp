#include "core/StereoParameterLinker.h"
#include "core/LinkMessage.h"
#include "core/ParameterSource.h"
#include "core/ParameterTables.h"
#include <utility>

StereoParameterLinker::StereoParameterLinker (KvParamsManager& m, int left, int right)
    : manager (&m), leftIndex (left), rightIndex (right)
{
    manager->addAutomatableListener (this, leftIndex, true);
    manager->addAutomatableListener (this, rightIndex, true);
    manager->addAutomatableListener (this, (int) AutomatableParamId::EQ_MODE, false);
}

StereoParameterLinker::~StereoParameterLinker()
{
    manager->removeAutomatableListener (this, leftIndex);
    manager->removeAutomatableListener (this, rightIndex);
    manager->removeAutomatableListener (this, (int) AutomatableParamId::EQ_MODE);
}

bool StereoParameterLinker::isStereoMode (float eqModeValue) noexcept
{
    return juce::roundToInt ((double) eqModeValue) == 0;
}

int StereoParameterLinker::partnerOf (int index) const noexcept
{
    if (index == leftIndex)     return rightIndex;
    if (index == rightIndex)    return leftIndex;
    return -1;
}

void StereoParameterLinker::postValueToPartner (int index, float value)
{
    const auto partner = partnerOf (index);

    if (partner >= 0)
        postToSelf (LinkMessage::make (LinkMessage::setValue, partner, value), true);
}

void StereoParameterLinker::automatableParamChangedBy (void* source, int index, float value)
{
    if (index == (int) AutomatableParamId::EQ_MODE)
    {
        active.exchange (isStereoMode (value));
        return;
    }

    if (! armed.load() || ! active.load() || source == asSource())
        return;

    const auto kind = ParameterSource::kindOf (*manager, index, source);

    if (kind == ParameterSource::Kind::host || kind == ParameterSource::Kind::unit || kind == ParameterSource::Kind::autoQ)
        return;

    postValueToPartner (index, value);
}

void StereoParameterLinker::automatableParamGestureChangedBy (void* source, int index, bool starting)
{
    const auto side = index == leftIndex ? 0 : (index == rightIndex ? 1 : -1);

    if (side < 0 || source == asSource())
        return;

    // An end is repeated even while disarmed (a load waits for its bank application): the
    // host heard the repeated begin and must hear its end.
    if (starting)
    {
        if (! armed.load() || ! active.load() || ParameterSource::kindOf (*manager, index, source) == ParameterSource::Kind::autoQ)
            return;

        repeatedBegin[side] = true;
    }
    else if (! std::exchange (repeatedBegin[side], false))
    {
        return;
    }

    // The end of a repeated gesture is repeated whoever closes it: the store names the writer
    // whose end closed the gesture, which need not be the one that opened it (a handle's drag
    // opens the bandwidth's gesture, the auto-Q setter's nested one closes it last).
    postToSelf (LinkMessage::make (starting ? LinkMessage::beginGesture : LinkMessage::endGesture, partnerOf (index), 0.0f), false);
}

void StereoParameterLinker::carryOut (const juce::String& message)
{
    int type = 0, index = -1;
    float value = 0.0f;
    const auto parsed = LinkMessage::parse (message, type, index, value);
    const auto closesGesture = parsed && type == LinkMessage::endGesture;

    // While disarmed only the end of a gesture this linker opened still goes through.
    if (! armed.load() && ! closesGesture)
        return;

    if (parsed
         && (type == LinkMessage::beginGesture || type == LinkMessage::endGesture)
         && (index == leftIndex || index == rightIndex))
    {
        // A repeated gesture is opened only on a side with none open, and closed only by the
        // linker that opened it: when both sides start gestures of their own at once (both
        // knobs turned together, a memory switch on the unit), each repeat would otherwise
        // hold the other side's gesture open, and neither would ever end.
        auto& opened = openedGesture[index == leftIndex ? 0 : 1];

        if (type == LinkMessage::beginGesture)
        {
            if (manager->isGestureOpen (index))
                return;

            opened = true;
        }
        else
        {
            if (! opened)
                return;

            opened = false;
        }
    }

    else if (! armed.load())
    {
        return;
    }

    LinkMessage::apply (*manager, asSource(), message);
}
