#include "core/AutoQSetter.h"
#include "core/LinkMessage.h"
#include "core/ParameterSource.h"
#include "hardware/steps/HardwareStepTables.h"

// The unit's own choice: not symmetric about 0 dB (step 125).
const int autoQStepForGainStep[251] =
{
    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 29, 29, 29, 29, 29, 28, 28, 28, 28, 27, 27, 27, 27, 27, 26,
    26, 26, 26, 25, 25, 25, 25, 25, 25, 24, 24, 24, 24, 24, 24, 23, 23, 23, 23, 23, 23, 22, 22, 22, 22,
    21, 21, 21, 21, 21, 20, 20, 20, 20, 19, 19, 19, 19, 19, 18, 18, 18, 18, 17, 17, 17, 17, 16, 16, 16,
    16, 15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 12, 12, 12, 11, 11, 11, 11, 10, 10, 10,  9,  9,  8,
     8,  7,  7,  7,  7,  6,  6,  6,  5,  5,  5,  4,  4,  4,  3,  3,  3,  2,  2,  1,  1,  1,  0,  0,  0,
     0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  8,
     8,  9,  9,  9, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15,
    16, 16, 16, 16, 17, 17, 17, 17, 18, 18, 18, 18, 19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21, 21, 21,
    21, 21, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 26,
    26, 26, 26, 26, 27, 27, 27, 27, 28, 28, 28, 28, 29, 29, 29, 29, 29, 29, 30, 30, 30, 30, 30, 30, 30, 30
};

static_assert (sizeof (autoQStepForGainStep) / sizeof (int) == eqGainStepsTenthDbSize);

AutoQSetter::AutoQSetter (KvParamsManager& m, int gain, int q, int autoQ)
    : manager (&m), gainIndex (gain), qIndex (q), autoQIndex (autoQ)
{
    manager->addAutomatableListener (this, gainIndex, true);
    manager->addAutomatableListener (this, autoQIndex, false);
}

AutoQSetter::~AutoQSetter()
{
    manager->removeAutomatableListener (this, autoQIndex);
    manager->removeAutomatableListener (this, gainIndex);
}

float AutoQSetter::bandwidthForGain (float gainDb)
{
    const auto tenths = juce::roundToInt ((double) gainDb * 10.0);
    const auto step = nearestStepIndex (eqGainStepsTenthDb, eqGainStepsTenthDbSize, tenths);
    const auto qStep = autoQStepForGainStep[juce::jlimit<juce::int64> (0, eqGainStepsTenthDbSize - 1, step)];
    return (float) eqQStepsTenths[qStep] / 10.0f;
}

void AutoQSetter::post (int type, int index, float value)
{
    postToSelf (LinkMessage::make (type, index, value), type == LinkMessage::setValue);
}

void AutoQSetter::automatableParamChangedBy (void* source, int index, float value)
{
    if (index == autoQIndex)
    {
        autoQOn.exchange (value >= 0.5f);

        // While disarmed the switch is only followed, so that after a load or an undo the
        // setter acts on the switch as it is now; the rule itself waits for the next change.
        if (! armed.load() || ! autoQOn.load())
            return;

        automatableParamGestureChangedBy (nullptr, gainIndex, true);
        automatableParamChangedBy (nullptr, gainIndex, manager->getAutomatableParam (gainIndex));
        automatableParamGestureChangedBy (nullptr, gainIndex, false);
        return;
    }

    if (! armed.load() || ! autoQOn.load() || index != gainIndex)
        return;

    const auto kind = ParameterSource::kindOf (*manager, index, source);

    if (kind == ParameterSource::Kind::host || kind == ParameterSource::Kind::unit)
        return;

    post (LinkMessage::setValue, qIndex, bandwidthForGain (value));
}

void AutoQSetter::automatableParamGestureChangedBy (void*, int index, bool starting)
{
    if (index != gainIndex)
        return;

    // A bandwidth gesture opened with the gain's is closed with it, even when AUTO Q was
    // switched off in between (a handle's wheel does that mid-drag) or the setter was
    // disarmed (a load waits for its bank application).
    if (starting)
    {
        if (! armed.load() || ! autoQOn.load())
            return;

        ++openQGestures;
        post (LinkMessage::beginGesture, qIndex, 0.0f);
        return;
    }

    if (openQGestures == 0)
        return;

    --openQGestures;
    post (LinkMessage::endGesture, qIndex, 0.0f);
}

void AutoQSetter::carryOut (const juce::String& message)
{
    int type = 0, index = -1;
    float value = 0.0f;

    if (! LinkMessage::parse (message, type, index, value))
        return;

    // Each end closes a bandwidth gesture this setter opened, armed or not; a begin dropped
    // while disarmed takes its end along.
    if (type == LinkMessage::endGesture)
    {
        if (openedQGestures == 0)
            return;

        --openedQGestures;
    }
    else if (! armed.load())
    {
        return;
    }
    else if (type == LinkMessage::beginGesture)
    {
        ++openedQGestures;
    }

    LinkMessage::apply (*manager, asSource(), message);
}
