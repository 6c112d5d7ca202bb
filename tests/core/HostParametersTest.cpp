/*
 * Exercises the two-way path between the host-facing parameters and the plug-in's parameter store,
 * plus the names, texts and ranges the host is given. A value set on a parameter waits until
 * pumpMessages runs the message loop, whereas a value set on the store reaches the host listener
 * within the call. The same index addresses a parameter in both the instance's list and the store.
 * Recorder objects are registered on either side to catch what arrives, and they must be removed
 * again before they go out of scope.
 */
#include "core/LumentropePluginInstance.h"
#include "core/KvDawParameter.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "support/MessageLoop.h"
#include "support/ParameterRecorders.h"
#include <gtest/gtest.h>
#include <limits>

using lmt::test::pumpMessages;
using lmt::test::HostListener;
using lmt::test::StoreListener;

namespace
{
    // Cast to int because the index is used both for the host's parameter list and for the store,
    // so the enum order has to match the order of that list.
    constexpr int outLevelL = (int) AutomatableParamId::OUT_LEVEL_L;
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
}

TEST (HostParameters, AHostWriteReachesTheStoreSnappedThroughOneAsyncUpdate)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    auto* param = instance.getParameters()[outLevelL];
    StoreListener listener;
    store.addAutomatableListener (&listener, outLevelL, true);
    HostListener host;
    param->addListener (&host);

    param->setValue (0.5f);
    // The repeated write is pending together with the first, and the listener must still hear a
    // single value.
    param->setValue (0.5f);
    EXPECT_EQ (store.getAutomatableParam (outLevelL), 0.0f);   // nothing before the message loop runs

    pumpMessages (30);
    EXPECT_NEAR (store.getAutomatableParam (outLevelL), 2.1f, 1e-5f);
    ASSERT_EQ (listener.values.size(), 1u);
    // The cast chain yields the listener base pointer of the same parameter object, which is what
    // the store reports as the source of the change.
    EXPECT_EQ (listener.sources[0], static_cast<KvParamsManager::AutomatableParamListener*> (dynamic_cast<KvDawParameter*> (param)));
    EXPECT_TRUE (host.values.empty());   // not called back for its own write

    // The recorders are declared after the instance and so are destroyed before it; left
    // registered, they would leave it holding dangling pointers.
    param->removeListener (&host);
    store.removeAutomatableListener (&listener, outLevelL);
}

TEST (HostParameters, AnEditorWriteReachesTheHostAsTheSnappedPosition)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    auto* param = instance.getParameters()[eq1GainL];
    HostListener host;
    param->addListener (&host);
    // Its address merely identifies who is writing; the value is never read.
    int dummy = 0;

    store.beginAutomatableGesture (&dummy, eq1GainL);
    store.setAutomatableParam (&dummy, eq1GainL, 0.26f);
    store.endAutomatableGesture (&dummy, eq1GainL);

    EXPECT_NEAR (store.getAutomatableParam (eq1GainL), 0.3f, 1e-6f);
    // No messages have been pumped yet, so the host was told during the store calls themselves.
    ASSERT_EQ (host.values.size(), 1u);
    // The gain moves in steps of 0.1 with 0 at step 125 of 250, so 0.26 snaps to 0.3, three steps
    // up at 128.
    EXPECT_FLOAT_EQ (host.values[0], 128.0f / 250.0f);
    EXPECT_EQ (host.gestures, std::vector<bool> ({ true, false }));

    // Registered after the write, so it can hear nothing but a late echo from the parameter.
    StoreListener listener;
    store.addAutomatableListener (&listener, eq1GainL, true);
    pumpMessages (30);
    EXPECT_TRUE (listener.values.empty());   // no async update travels back to the store

    param->removeListener (&host);
    store.removeAutomatableListener (&listener, eq1GainL);
}

TEST (HostParameters, AHostWriteTheStoreRefusesDoesNotLeaveTheHostOutOfStep)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    auto* param = instance.getParameters()[eq1GainL];

    store.setLoadPending (true);
    param->setValue (1.0f);
    // The store turns the write down when the pending update is delivered here, and the parameter
    // then returns from 1.0 to the position of the stored 0.
    pumpMessages (30);

    EXPECT_EQ (store.getAutomatableParam (eq1GainL), 0.0f);
    EXPECT_FLOAT_EQ (param->getValue(), 125.0f / 250.0f);
    store.setLoadPending (false);
}

TEST (HostParameters, AutomationBetweenTwoStepsThatSnapsToTheStoredValueIsIgnored)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    auto* param = instance.getParameters()[eq1GainL];
    StoreListener listener;
    store.addAutomatableListener (&listener, eq1GainL, true);

    // Position 125.3 lies between steps 125 and 126 and snaps to 125, the 0 already stored.
    param->setValue (125.3f / 250.0f);
    pumpMessages (30);
    EXPECT_TRUE (listener.values.empty());
    // Unlike a refused write, this one leaves the host's own unsnapped position in place.
    EXPECT_FLOAT_EQ (param->getValue(), 125.3f / 250.0f);

    store.removeAutomatableListener (&listener, eq1GainL);
}

TEST (HostParameters, TextToValue)
{
    LumentropePluginInstance instance;
    auto& params = instance.getParameters();
    auto* gain = params[eq1GainL];
    const auto expected35 = (float) dynamic_cast<KvDawParameter*> (gain)->getRange().convertTo0to1 (3.5);
    const auto expected15 = (float) dynamic_cast<KvDawParameter*> (gain)->getRange().convertTo0to1 (1.5);
    const auto expected0 = (float) dynamic_cast<KvDawParameter*> (gain)->getRange().convertTo0to1 (0.0);

    EXPECT_FLOAT_EQ (gain->getValueForText ("+3.5 dB"), expected35);
    // Leading blanks and a plus sign standing apart from the number are skipped.
    EXPECT_FLOAT_EQ (gain->getValueForText ("  + +3.5"), expected35);
    // A comma is accepted as the decimal separator.
    EXPECT_FLOAT_EQ (gain->getValueForText ("1,5"), expected15);
    EXPECT_FLOAT_EQ (gain->getValueForText ("no digits"), expected0);
    // A number beyond the range is held at its upper end.
    EXPECT_FLOAT_EQ (gain->getValueForText ("99"), 1.0f);

    auto* mode = params[(int) AutomatableParamId::EQ_MODE];
    EXPECT_FLOAT_EQ (mode->getValueForText ("DUAL MONO"), 1.0f);
    // Choice names match by exact case; an unmatched text gives position 0.
    EXPECT_FLOAT_EQ (mode->getValueForText ("dual mono"), 0.0f);
    EXPECT_EQ (mode->getText (0.5f, 100), "MS MODE");

    auto* bypass = params[(int) AutomatableParamId::HPF_L_BYPASS];
    EXPECT_EQ (bypass->getText (0.0f, 100), "OFF");
    EXPECT_EQ (bypass->getText (1.0f, 100), "ON");
    EXPECT_TRUE (bypass->isBoolean());
    EXPECT_EQ (params[(int) AutomatableParamId::SNAPSHOT]->getNumSteps(), 32);
}

TEST (HostParameters, NamesDefaultsAndTexts)
{
    LumentropePluginInstance instance;
    auto& params = instance.getParameters();
    ASSERT_EQ (params.size(), 86);

    for (int i = 0; i < params.size(); ++i)
    {
        // The full table name is expected even though the host asks for at most 4 characters.
        EXPECT_EQ (params[i]->getName (4), automatableParamName (i)) << i;
        EXPECT_TRUE (params[i]->getLabel().isEmpty());
        // The store holds snapped values, so the table's default is snapped before the exact
        // comparison.
        EXPECT_EQ (instance.getParams().getAutomatableParam (i),
                   dynamic_cast<KvDawParameter*> (params[i])->snapPlainValue (defaultValueFor (i))) << i;
    }

    EXPECT_EQ (params[outLevelL]->getText (0.5f, 100), "+2.1 dB");
    EXPECT_EQ (params[(int) AutomatableParamId::EQ1_L_FREQUENCY]->getText (0.0f, 100), "22 Hz");
    EXPECT_EQ (params[(int) AutomatableParamId::EQ3_L_FREQUENCY]->getText (1.0f, 100), "10.58 kHz");
}

// A host (or any writer) that sends a value that is not a number changes nothing: the
// store keeps its values, no listener hears of it, and the host parameter is handed the
// stored position back instead of posting itself again and again.
TEST (HostParameters, ANonNumberChangesNothingAndTheHostIsPutBackInStep)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Sized up front so that the listener addresses handed to the store stay valid.
    std::vector<StoreListener> listeners ((size_t) numAutomatableParams);
    std::vector<float> before;

    for (int i = 0; i < numAutomatableParams; ++i)
    {
        before.push_back (store.getAutomatableParam (i));
        store.addAutomatableListener (&listeners[(size_t) i], i, true);
        instance.getParameters()[i]->setValue (nan);
        // The parameter's write above takes the path through the message loop; this one goes to
        // the store directly.
        store.setAutomatableParam (nullptr, i, nan);
    }

    pumpMessages (50);

    for (int i = 0; i < numAutomatableParams; ++i)
    {
        auto* param = dynamic_cast<KvDawParameter*> (instance.getParameters()[i]);
        EXPECT_EQ (store.getAutomatableParam (i), before[(size_t) i]) << automatableParamName (i);
        EXPECT_TRUE (listeners[(size_t) i].values.empty()) << automatableParamName (i);
        // NaN compares unequal even to itself, so this also fails if the parameter still held it.
        EXPECT_EQ (param->getValue(), param->normalisedPositionOf (before[(size_t) i])) << automatableParamName (i);
        store.removeAutomatableListener (&listeners[(size_t) i], i);
    }
}

TEST (HostParameters, TheToolsKnowEveryHostParametersPlainRange)
{
    LumentropePluginInstance instance;

    for (int index = 0; index < numAutomatableParams; ++index)
    {
        auto* param = dynamic_cast<KvDawParameter*> (instance.getParameters()[index]);
        ASSERT_NE (param, nullptr) << index;
        const auto expected = param->getRange();
        const auto range = hostParameterRangeFor (index);
        EXPECT_EQ (range.start, expected.start) << index;
        EXPECT_EQ (range.end, expected.end) << index;
    }

    // The loop only shows that both sources agree; these literals pin actual ends, 31 for 32
    // snapshots counted from 0 and 2 for three EQ modes.
    EXPECT_EQ (hostParameterRangeFor (SNAPSHOT).end, 31.0);
    EXPECT_EQ (hostParameterRangeFor (EQ_MODE).end, 2.0);
}
