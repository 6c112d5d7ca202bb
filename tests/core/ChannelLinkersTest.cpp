/*
 * Checks how one parameter change leads to others in the store: the linkers repeat it on the other
 * channel, and the auto-Q setters derive a bandwidth from a gain. Both depend on who made the
 * change, so the helpers act as the editor, the host and the hardware unit, each naming itself as
 * the source. Follow-up writes arrive through the message loop, so a test makes its change,
 * settles the store and then looks at the result. Linkers can be disarmed to prepare channels that
 * differ. Gesture recorders and the undo manager show whether the follow-ups are grouped with
 * their cause.
 */
#include "core/LumentropePluginInstance.h"
#include "core/AutoQSetter.h"
#include "core/HwParameter.h"
#include "core/KvDawParameter.h"
#include "core/StereoParameterLinker.h"
#include "core/ParameterTables.h"
#include "core/constants/CommandIds.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The store's calls take plain ints, so the ids are converted once here.
    constexpr int eqMode = (int) AutomatableParamId::EQ_MODE;
    constexpr int engageL = (int) AutomatableParamId::ENGAGE_L;
    constexpr int engageR = (int) AutomatableParamId::ENGAGE_R;
    constexpr int eq1GainL = (int) AutomatableParamId::EQ1_L_GAIN;
    constexpr int eq1GainR = (int) AutomatableParamId::EQ1_R_GAIN;
    constexpr int eq1QL = (int) AutomatableParamId::EQ1_L_BANDWIDTH;
    constexpr int eq1QR = (int) AutomatableParamId::EQ1_R_BANDWIDTH;
    constexpr int eq1AutoQL = (int) AutomatableParamId::EQ1_L_AUTOQ;
    constexpr int eq2FreqL = (int) AutomatableParamId::EQ2_L_FREQUENCY;
    constexpr int eq2FreqR = (int) AutomatableParamId::EQ2_R_FREQUENCY;
    constexpr int linkedEngage = (int) NonAutomatableParamId::LINKED_ENGAGE;

    // Keeps the gesture events of one parameter in order, true for a begin and false for an end.
    // It refers to the store and unregisters when destroyed, so it must be declared after the
    // plug-in instance.
    struct GestureRecorder  : public KvParamsManager::AutomatableParamListener
    {
        GestureRecorder (KvParamsManager& s, int i) : store (s), index (i) { store.addAutomatableListener (this, index, true); }
        ~GestureRecorder() override { store.removeAutomatableListener (this, index); }
        void automatableParamGestureChanged (int, bool starting) override { gestures.push_back (starting); }

        KvParamsManager& store;
        const int index;
        std::vector<bool> gestures;
    };

    // A hardware mirror as the unit's side of the link has them: it listens to its index
    // and names itself when it writes what the unit sent.
    struct UnitMirror  : public HwParameter,
                         public KvParamsManager::AutomatableParamListener
    {
        UnitMirror (KvParamsManager& s, int i) : store (s), index (i) { store.addAutomatableListener (this, index, true); }
        ~UnitMirror() override { store.removeAutomatableListener (this, index); }

        void turn (float value)
        {
            // The struct has two bases, and the listener part may sit at a different address from
            // the object itself. The cast makes the source the same pointer that was registered
            // with the store.
            auto* self = static_cast<KvParamsManager::AutomatableParamListener*> (this);
            store.beginAutomatableGesture (self, index);
            store.setAutomatableParam (self, index, value);
            store.endAutomatableGesture (self, index);
        }

        KvParamsManager& store;
        const int index;
    };

    // Acts as a control in the editor. The source is the address of an int, which is neither a
    // listener nor a hardware mirror and serves purely to tell who made the change.
    struct Editor
    {
        explicit Editor (KvParamsManager& s) : store (s) {}

        void turn (int index, float value)
        {
            store.beginAutomatableGesture (&knob, index);
            store.setAutomatableParam (&knob, index, value);
            store.endAutomatableGesture (&knob, index);
        }

        KvParamsManager& store;
        int knob = 0;
    };

    // Changes a parameter the way a host does, through the plug-in parameter's setValue, which
    // takes a normalised position from 0 to 1. It then runs the message loop for a moment so that
    // the change can reach the store.
    void hostAutomates (LumentropePluginInstance& instance, int index, float plain)
    {
        // The plug-in's parameter list is indexed with the same numbers as the store, so index
        // must be that of an automatable parameter.
        auto* param = dynamic_cast<KvDawParameter*> (instance.getParameters()[index]);
        param->setValue (param->normalisedPositionOf (plain));
        pumpMessages (30);
    }
}

TEST (ChannelLinkers, InStereoAnEditorChangeIsRepeatedOnTheOtherChannelInItsOwnGesture)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    GestureRecorder right (store, eq2FreqR);
    Editor (store).turn (eq2FreqL, 1000.0f);

    EXPECT_EQ (store.getAutomatableParam (eq2FreqR), defaultValueFor (eq2FreqR));   // not before the message loop
    settle (store);
    // Compared with the left channel and not with 1000, so the check holds even if the value is
    // snapped to a nearby step.
    EXPECT_EQ (store.getAutomatableParam (eq2FreqR), store.getAutomatableParam (eq2FreqL));
    EXPECT_EQ (right.gestures, (std::vector<bool> { true, false }));
}

TEST (ChannelLinkers, HostAutomationIsNotRepeatedButItsGesturesAre)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    GestureRecorder right (store, eq2FreqR);
    // The host's gestures are named by the parameter object, seen as a listener, so the store can
    // tell them from the editor's.
    auto* host = static_cast<KvParamsManager::AutomatableParamListener*> (dynamic_cast<KvDawParameter*> (instance.getParameters()[eq2FreqL]));

    store.beginAutomatableGesture (host, eq2FreqL);
    hostAutomates (instance, eq2FreqL, 1000.0f);
    store.endAutomatableGesture (host, eq2FreqL);
    settle (store);

    // Shows that the automation did arrive; otherwise an unchanged right channel would prove
    // nothing.
    EXPECT_NE (store.getAutomatableParam (eq2FreqL), defaultValueFor (eq2FreqL));
    EXPECT_EQ (store.getAutomatableParam (eq2FreqR), defaultValueFor (eq2FreqR));
    EXPECT_EQ (right.gestures, (std::vector<bool> { true, false }));
}

TEST (ChannelLinkers, AChangeFromTheUnitIsNotRepeated)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    UnitMirror unit (store, eq2FreqL);
    // A complete gesture from the unit, with the same value the editor test uses, so the source is
    // what makes the outcome differ.
    unit.turn (1000.0f);
    settle (store);

    EXPECT_NE (store.getAutomatableParam (eq2FreqL), defaultValueFor (eq2FreqL));
    EXPECT_EQ (store.getAutomatableParam (eq2FreqR), defaultValueFor (eq2FreqR));
}

TEST (ChannelLinkers, OutsideStereoNothingIsRepeated)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    // A fresh instance starts in STEREO, so the mode has to be changed first. The null source
    // stands for none of the three roles.
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    Editor (store).turn (eq2FreqL, 1000.0f);
    settle (store);
    EXPECT_EQ (store.getAutomatableParam (eq2FreqR), defaultValueFor (eq2FreqR));
}

TEST (ChannelLinkers, LinkedEngageFollowsTheUnitButNotTheHostInDualMono)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    store.setNonAutomatableParam (nullptr, linkedEngage, true);

    UnitMirror unit (store, engageL);
    unit.turn (0.0f);
    settle (store);
    // Unlike the frequency above, engage is repeated when the unit changes it.
    EXPECT_EQ (store.getAutomatableParam (engageR), 0.0f);

    hostAutomates (instance, engageL, 1.0f);
    settle (store);
    // The left side has taken the host's value, so the right side staying at 0 is due to the
    // linker and not to a lost change.
    EXPECT_EQ (store.getAutomatableParam (engageL), 1.0f);
    EXPECT_EQ (store.getAutomatableParam (engageR), 0.0f);

    store.setNonAutomatableParam (nullptr, linkedEngage, false);
    // The right side is raised first so that it differs from the 0 the left side is about to get;
    // otherwise a wrong repeat would go unnoticed.
    Editor (store).turn (engageR, 1.0f);
    Editor (store).turn (engageL, 0.0f);
    settle (store);
    EXPECT_EQ (store.getAutomatableParam (engageR), 1.0f);
}

TEST (ChannelLinkers, AMessageArrivingAfterTheLinkersWereDisarmedIsDropped)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    Editor (store).turn (eq2FreqL, 1000.0f);
    store.setLinkersArmed (false);
    // The message queued by the turn is delivered here, while the linkers are disarmed. Arming
    // them again afterwards must not bring it back.
    pumpMessages (30);
    store.setLinkersArmed (true);
    EXPECT_EQ (store.getAutomatableParam (eq2FreqR), defaultValueFor (eq2FreqR));
}

// A repeat and the bandwidth AUTO Q sets belong to the change that caused them, however late
// their messages arrive (a message loop held up for seconds): undo takes all of it back in
// one step, and never leaves one channel changed and the other not.
TEST (ChannelLinkers, RepeatsArrivingLateUndoWithTheChangeTheyFollow)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    juce::uint32 clock = 1000000;
    // The undo manager reads this variable by reference, so the test moves time on simply by
    // adding milliseconds to it.
    store.getUndoManager().setClock ([&clock] { return clock; });
    Editor editor (store);

    clock += 1000;
    editor.turn (eq1AutoQL, 1.0f);
    settle (store);
    // Counted after AUTO Q is on, so that the difference further down covers the gain change
    // alone.
    const auto entriesBefore = store.getUndoManager().getNumEntries();
    const auto bandwidthBefore = store.getAutomatableParam (eq1QR);

    clock += 1000;
    editor.turn (eq1GainL, 6.0f);
    // The turn has queued its follow-ups, but they are delivered by the settle below, five seconds
    // later by the undo manager's clock.
    clock += 5000;
    settle (store);

    ASSERT_EQ (store.getAutomatableParam (eq1GainR), 6.0f);
    ASSERT_EQ (store.getAutomatableParam (eq1QL), AutoQSetter::bandwidthForGain (6.0f));
    // The gain on both channels and the bandwidth that follows it must share a single entry.
    EXPECT_EQ (store.getUndoManager().getNumEntries(), entriesBefore + 1);

    store.commandReceived (KvCommand (CommandIds::undo));
    settle (store);
    EXPECT_EQ (store.getAutomatableParam (eq1GainL), defaultValueFor (eq1GainL));
    EXPECT_EQ (store.getAutomatableParam (eq1GainR), defaultValueFor (eq1GainR));
    EXPECT_EQ (store.getAutomatableParam (eq1QR), bandwidthBefore);
    // Switching AUTO Q on was an earlier entry, so one undo leaves it on.
    EXPECT_EQ (store.getAutomatableParam (eq1AutoQL), 1.0f);
}

//==============================================================================
namespace
{
    struct AutoQCase
    {
        float gainDb;
        float bandwidth;
    };

    class AutoQRule  : public ::testing::TestWithParam<AutoQCase> {};

    // The sign matters: -13.4 dB gives 10 while +13.4 dB gives 7, although 6 and 15 dB agree in
    // both directions. The rule therefore cannot be reduced to the absolute gain.
    const AutoQCase autoQCases[] =
    {
        { 0.0f, 0.1f }, { 6.0f, 1.9f }, { -6.0f, 1.9f }, { 15.0f, 10.0f }, { -15.0f, 10.0f },
        { -13.4f, 10.0f }, { 13.4f, 7.0f },
    };
}

TEST_P (AutoQRule, TheBandwidthComesFromTheGainStep)
{
    EXPECT_FLOAT_EQ (AutoQSetter::bandwidthForGain (GetParam().gainDb), GetParam().bandwidth);
}

// Creates one test for each row of the table, so a new case needs just a new row.
INSTANTIATE_TEST_SUITE_P (Cases, AutoQRule, ::testing::ValuesIn (autoQCases));

TEST (AutoQSetters, SwitchingAutoQOnSetsTheBandwidthFromTheGainInOneGesture)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    // Outside STEREO the linkers stay out of it, which leaves the setter as the cause of what is
    // seen.
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    // The gain is set before AUTO Q goes on, so the 1.9 must come from the gain already present
    // and not from a gain change.
    store.setAutomatableParam (nullptr, eq1GainL, 6.0f);
    GestureRecorder q (store, eq1QL);

    Editor (store).turn (eq1AutoQL, 1.0f);
    settle (store);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 1.9f);
    EXPECT_EQ (q.gestures, (std::vector<bool> { true, false }));
}

TEST (AutoQSetters, TheEditorMovesTheBandwidthTheHostAndTheUnitDoNot)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    store.setAutomatableParam (nullptr, eq1AutoQL, 1.0f);
    settle (store);
    // 0.1 is the bandwidth for 0 dB and the starting point for the checks below. A setter reacting
    // to the host's 6 dB would give 1.9, and one reacting to the unit's -15 dB would give 10.
    ASSERT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 0.1f);

    hostAutomates (instance, eq1GainL, 6.0f);
    settle (store);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 0.1f);

    UnitMirror unit (store, eq1GainL);
    unit.turn (-15.0f);
    settle (store);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 0.1f);

    // The gain is at -15 from the unit, so this is a real change, and the bandwidth catches up
    // with the gain as soon as the editor is the source.
    Editor (store).turn (eq1GainL, 15.0f);
    settle (store);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 10.0f);
}

TEST (AutoQSetters, ABandwidthGestureOpenedWithTheGainsClosesWithItWhenAutoQWentOffMeanwhile)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    store.setAutomatableParam (nullptr, eqMode, 2.0f);
    store.setAutomatableParam (nullptr, eq1AutoQL, 1.0f);
    settle (store);
    GestureRecorder q (store, eq1QL);

    // A chart handle's wheel: the drag's gestures open, then the wheel takes the bandwidth
    // back from AUTO Q, then the gestures close.
    int handle = 0;
    store.beginAutomatableGesture (&handle, eq1GainL);
    // Settling here gives the setter time to open its bandwidth gesture before AUTO Q goes off,
    // which is the order under test.
    settle (store);
    Editor (store).turn (eq1AutoQL, 0.0f);
    store.endAutomatableGesture (&handle, eq1GainL);
    settle (store);

    EXPECT_EQ (q.gestures, (std::vector<bool> { true, false }));
    // The setter has to close what it opened even though the switch is off by now; a gesture left
    // open would keep the depth at 1.
    EXPECT_EQ (store.getAutomatableGestureDepth (eq1QL), 0);
}

TEST (AutoQSetters, ABandwidthGestureTheEditorOpensAndTheSetterClosesLastIsClosedOnTheOtherChannelToo)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    store.setAutomatableParam (nullptr, eq1AutoQL, 1.0f);   // STEREO: the right side follows
    settle (store);
    GestureRecorder right (store, eq1QR);

    // A chart handle's drag holds the band's gain and bandwidth; the gain's gesture makes the
    // auto-Q setter open a bandwidth gesture of its own, which closes after the handle's.
    int handle = 0;
    store.beginAutomatableGesture (&handle, eq1QL);
    store.beginAutomatableGesture (&handle, eq1GainL);
    settle (store);
    store.setAutomatableParam (&handle, eq1GainL, 6.0f);
    settle (store);
    // The handle's bandwidth gesture ends first, while the setter's own still holds the parameter.
    // That one ends after the gain's gesture does, and this last end has to reach the right
    // channel too.
    store.endAutomatableGesture (&handle, eq1QL);
    store.endAutomatableGesture (&handle, eq1GainL);
    settle (store);

    EXPECT_EQ (store.getAutomatableGestureDepth (eq1QL), 0);
    EXPECT_EQ (store.getAutomatableGestureDepth (eq1QR), 0);
    // Calling front or back on an empty vector is undefined, hence ASSERT. The number of gestures
    // is left open; what counts is that the first event is a begin and the last an end.
    ASSERT_FALSE (right.gestures.empty());
    EXPECT_EQ (right.gestures.front(), true);
    EXPECT_EQ (right.gestures.back(), false);
}

TEST (AutoQSetters, TheBandwidthTheySetIsNotLinkedToTheOtherChannel)
{
    LumentropePluginInstance instance;
    auto& store = instance.getParams();
    // STEREO, AUTO Q on the left only.
    store.setLinkersArmed (false);
    store.setAutomatableParam (nullptr, eq1AutoQL, 1.0f);
    // 2.6 is not the 1.9 that 6 dB gives, so a bandwidth wrongly carried over from the left would
    // show.
    store.setAutomatableParam (nullptr, eq1QR, 2.6f);
    store.setLinkersArmed (true);

    Editor (store).turn (eq1GainL, 6.0f);
    settle (store);
    EXPECT_EQ (store.getAutomatableParam (eq1GainR), 6.0f);  // the gain is linked
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 1.9f);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QR), 2.6f);
}

TEST (AutoQSetters, AfterALoadTheSetterActsOnTheSwitchAsLoaded)
{
    LumentropePluginInstance source;
    source.getParams().setAutomatableParam (nullptr, eqMode, 2.0f);
    source.getParams().setAutomatableParam (nullptr, eq1AutoQL, 1.0f);
    settle (source.getParams());
    // The saved state holds both the switch and the mode, so the target also runs outside STEREO
    // after the load.
    const auto withAutoQ = stateOf (source);

    LumentropePluginInstance target;
    auto& store = target.getParams();
    target.setStateInformation (withAutoQ.getData(), (int) withAutoQ.getSize());
    settle (store);
    // Setter 0 belongs to the left EQ1. The instance was created with AUTO Q off, so it must have
    // picked up the loaded switch rather than kept the one it started with.
    EXPECT_TRUE (store.getAutoQSetter (0)->isAutoQOn());

    Editor (store).turn (eq1GainL, 6.0f);
    settle (store);
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), 1.9f);

    // And an undo that switches it off again leaves it off.
    store.getUndoManager().setClock ([] { return 5000000u; });
    LumentropePluginInstance plain;
    // The state of an untouched instance, with AUTO Q off and the bandwidth at its default.
    const auto withoutAutoQ = stateOf (plain);
    target.setStateInformation (withoutAutoQ.getData(), (int) withoutAutoQ.getSize());
    settle (store);
    EXPECT_FALSE (store.getAutoQSetter (0)->isAutoQOn());
    Editor (store).turn (eq1GainL, 0.0f);
    settle (store);
    // The load has brought back the default bandwidth, and turning the gain must leave it there
    // now that the switch is off.
    EXPECT_FLOAT_EQ (store.getAutomatableParam (eq1QL), defaultValueFor (eq1QL));
}
